#!/usr/bin/env bash
# Builds the Debian package from a copy of this tree in a temporary folder,
# so that the tree itself (and the folder above it, where dpkg-buildpackage
# leaves its results) stays as it was, and puts the .deb into OUTDIR.
# The last line printed is the path of that .deb.
#
#   packaging/build-deb.sh OUTDIR
set -eu
out=${1:?usage: packaging/build-deb.sh OUTDIR}
src=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$out"
out=$(cd "$out" && pwd)

work=$(mktemp -d "${TMPDIR:-/tmp}/quorbel-deb.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The tree as it stands: in a git work tree the files git knows and the new
# ones it does not ignore (so build folders stay out), committed or not;
# elsewhere every file outside the build folders.
list_files() {
  if [ "$(git -C "$src" rev-parse --show-toplevel 2>/dev/null)" = "$src" ]; then
    git -C "$src" ls-files -z --cached --others --exclude-standard |
      while IFS= read -r -d '' f; do
        # A file deleted in the work tree but not yet in git is gone.
        if [ -e "$src/$f" ] || [ -L "$src/$f" ]; then printf '%s\0' "$f"; fi
      done
  else
    (cd "$src" && find . \( -path './build*' -o -path ./.git \) -prune -o \
      \( -type f -o -type l \) -print0)
  fi
}
mkdir "$work/quorbel"
list_files | tar -C "$src" --null --no-recursion -T - -cf - | tar -C "$work/quorbel" -xf -

(cd "$work/quorbel" && dpkg-buildpackage -us -uc -b -Jauto)

version=$(dpkg-parsechangelog -l "$src/debian/changelog" -SVersion)
arch=$(dpkg --print-architecture)
deb="quorbel_${version}_${arch}.deb"
cp "$work/$deb" "$out/$deb"
echo "$out/$deb"
