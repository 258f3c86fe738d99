#!/usr/bin/env bash
# `make install` with PREFIX and DESTDIR puts every file in its place under
# them and nowhere else, and lists exactly those files in the manifest;
# `make uninstall` then removes exactly those files: none of them remains,
# and the files of others beside them, even in Quorbel's own folders, stay.
#
#   tests/packaging/install_test.sh SOURCE_DIR BUILD_DIR
set -eu
src=${1:?usage: install_test.sh SOURCE_DIR BUILD_DIR}
build=${2:?usage: install_test.sh SOURCE_DIR BUILD_DIR}
if ! command -v make >/dev/null; then
  echo "SKIP: make is missing"
  exit 77
fi

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

work=$(mktemp -d "${TMPDIR:-/tmp}/quorbel-install-test.XXXXXX")
# The manifest of a real install from this build is put back afterwards,
# so that a later `make uninstall` still removes that install.
manifest="$build/install_manifest.txt"
[ -f "$manifest" ] && cp -p "$manifest" "$work/manifest.saved"
restore() {
  if [ -f "$work/manifest.saved" ]; then cp -p "$work/manifest.saved" "$manifest"; else rm -f "$manifest"; fi
  rm -rf "$work"
}
trap restore EXIT
# This runs under ctest under make: the outer make's jobs are not ours.
unset MAKEFLAGS MFLAGS MAKELEVEL

dest="$work/root"
prefix=/opt/quorbel-install-test
if [ -e "$prefix" ]; then
  echo "SKIP: $prefix exists on this system"
  exit 77
fi
make -s -C "$src" install BUILD="$build" PREFIX="$prefix" DESTDIR="$dest" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; echo "FAIL: make install failed" >&2; exit 1; }
[ ! -e "$prefix" ] || fail "make install wrote to $prefix outside DESTDIR"

base="$dest$prefix"
for file in bin/quorbel share/man/man1/quorbel.1 share/doc/quorbel/README.md \
  share/applications/quorbel.desktop; do
  [ -f "$base/$file" ] || fail "make install did not install $prefix/$file"
done
ls "$base"/lib*/quorbel/quorbel-pages.so >/dev/null 2>&1 || fail "make install did not install the page module"
ls "$base"/lib*/quorbel/quorbel-jobs.so >/dev/null 2>&1 || fail "make install did not install the module of the command line"
ls "$base"/lib*/quorbel/quorbel-screen.so >/dev/null 2>&1 || fail "make install did not install the full-screen program's module"
"$base/bin/quorbel" --version >/dev/null || fail "the installed program does not run"

# The manifest lists exactly what is under DESTDIR, with the prefix.
installed=$(cd "$dest" && find . \( -type f -o -type l \) | sed 's/^\.//' | sort)
listed=$( (cat "$manifest"; echo) | sed '/^$/d' | sort)
[ "$installed" = "$listed" ] || fail "the manifest does not list what was installed:
$(diff <(echo "$listed") <(echo "$installed"))"

# Files of others, beside Quorbel's and inside its own folders.
others=(bin/other-program share/man/man1/other-program.1 share/doc/quorbel/NOTES
  share/applications/other-program.desktop)
for file in "${others[@]}"; do echo other >"$base/$file"; done
folders=$(cd "$dest" && find . -type d | sort)

make -s -C "$src" uninstall BUILD="$build" DESTDIR="$dest" >"$work/uninstall.log" 2>&1 ||
  { cat "$work/uninstall.log"; fail "make uninstall failed"; }
while IFS= read -r path; do
  [ ! -e "$dest$path" ] && [ ! -L "$dest$path" ] || fail "make uninstall left $path"
done <<<"$listed"
for file in "${others[@]}"; do
  [ -f "$base/$file" ] || fail "make uninstall removed $prefix/$file, which it had not installed"
done
[ "$(cd "$dest" && find . -type d | sort)" = "$folders" ] || fail "make uninstall removed folders"

# Once more finds nothing left to remove; without a manifest it refuses.
make -s -C "$src" uninstall BUILD="$build" DESTDIR="$dest" >/dev/null 2>&1 || fail "a second make uninstall failed"
if make -s -C "$src" uninstall BUILD="$work/no-build" DESTDIR="$dest" >"$work/none.log" 2>&1; then
  fail "make uninstall without a manifest succeeded"
elif ! grep -q 'install_manifest.txt is missing' "$work/none.log"; then
  cat "$work/none.log"
  fail "make uninstall without a manifest does not say why"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures failed"
  exit 1
fi
echo "make install put $(wc -l <<<"$listed") files in place; make uninstall removed exactly those"
