#!/usr/bin/env bash
# The Debian package, as `make deb` builds it: from a copy of the tree (the
# tree and the folder above it stay as they were), clean under lintian, of
# the version CMake gives, and, unpacked into a throwaway root, a program
# that runs and is hardened, a manual page that man renders without a
# warning, every file in its place, and libcups, cairo and pango kept out of
# the program's own links (it loads them when it prints or typesets).
#
#   tests/packaging/deb_test.sh SOURCE_DIR VERSION
set -eu
src=${1:?usage: deb_test.sh SOURCE_DIR VERSION}
version=${2:?usage: deb_test.sh SOURCE_DIR VERSION}

for tool in dpkg-buildpackage dh lintian man readelf; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is missing (scripts/deps.sh deb installs the packaging tools)"
    exit 77
  fi
done

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

work=$(mktemp -d "${TMPDIR:-/tmp}/quorbel-deb-test.XXXXXX")
trap 'rm -rf "$work"' EXIT

# What an in-place dpkg-buildpackage leaves in the tree and beside it.
leftovers() {
  (cd "$src" && ls -d obj-* debian/.debhelper debian/quorbel debian/tmp debian/files \
    debian/*.substvars debian/*.debhelper.log debian/debhelper-build-stamp 2>/dev/null) || true
  (cd "$src/.." && ls -d quorbel_* quorbel-dbgsym_* 2>/dev/null) || true
}
before=$(leftovers)
if ! bash "$src/packaging/build-deb.sh" "$work/out" >"$work/build.log" 2>&1; then
  tail -n 80 "$work/build.log"
  echo "FAIL: the package did not build" >&2
  exit 1
fi
deb=$(tail -n 1 "$work/build.log")
[ "$(leftovers)" = "$before" ] || fail "the build left files in the tree or beside it: $(leftovers)"

arch=$(dpkg --print-architecture)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
[ "$(basename "$deb")" = "quorbel_${version}_${arch}.deb" ] || fail "package file $deb, expected quorbel_${version}_${arch}.deb"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version $(dpkg-deb -f "$deb" Version), CMake says $version"

# Linked libraries come from shlibs; the ones loaded at run time are only
# recommended (libcups) or come from the page module (cairo, pango).
depends=$(dpkg-deb -f "$deb" Depends)
recommends=$(dpkg-deb -f "$deb" Recommends)
echo "Depends: $depends"
echo "Recommends: $recommends"
for package in libc6 libncursesw6 libcairo2 libpango; do
  [[ ", $depends" == *", $package"* ]] || fail "Depends lacks $package"
done
[[ "$depends" != *libcups2* ]] || fail "libcups2 is a Depends: the program links libcups instead of loading it"
[[ ", $recommends" == *", libcups2"* ]] || fail "Recommends lacks libcups2"

echo "--- lintian"
lintian_status=0
lintian --fail-on error,warning --display-info "$deb" >"$work/lintian.txt" 2>&1 || lintian_status=$?
grep -v 'running with root privileges' "$work/lintian.txt" || true
[ "$lintian_status" -eq 0 ] || fail "lintian reports errors or warnings"
# An override must say why: a comment line right above it.
for overrides in "$src"/debian/*lintian-overrides; do
  [ -f "$overrides" ] || continue
  if awk '!/^#/ && NF && prev !~ /^#/ { bad = 1 } { prev = $0 } END { exit !bad }' "$overrides"; then
    fail "$overrides has an override without a reason above it"
  fi
done

root="$work/root"
dpkg -x "$deb" "$root"
for file in usr/bin/quorbel usr/share/man/man1/quorbel.1.gz usr/share/applications/quorbel.desktop \
  usr/share/doc/quorbel/copyright usr/share/doc/quorbel/changelog.gz "usr/lib/$multiarch/quorbel/quorbel-pages.so" \
  "usr/lib/$multiarch/quorbel/quorbel-jobs.so" "usr/lib/$multiarch/quorbel/quorbel-screen.so"; do
  [ -f "$root/$file" ] || fail "the package lacks /$file"
done
ls "$root"/usr/share/doc/quorbel/README.md* >/dev/null 2>&1 || fail "the package lacks the README"
# The licence travels as the copyright file only, with LICENSE's terms.
if ls "$root"/usr/share/doc/quorbel/ | grep -qi '^licen[cs]e\|^copying'; then
  fail "the licence is a doc file of its own beside copyright"
fi
terms() { sed -n '/^ *Permission is hereby/,$p' "$1" | sed 's/^ //; s/^\.$//'; }
[ "$(terms "$root/usr/share/doc/quorbel/copyright")" = "$(terms "$src/LICENSE")" ] ||
  fail "debian/copyright and LICENSE give different terms"

out=$("$root/usr/bin/quorbel" --version) || fail "quorbel --version failed"
[ "$out" = "quorbel $version" ] || fail "quorbel --version printed '$out', expected 'quorbel $version'"

# dpkg-buildflags' hardening reached the link of the program and of its
# modules: position-independent, read-only relocations resolved at start,
# a stack protector.
binary="$root/usr/bin/quorbel"
for file in "$binary" "$root/usr/lib/$multiarch/quorbel/quorbel-screen.so" \
  "$root/usr/lib/$multiarch/quorbel/quorbel-jobs.so"; do
  name=$(basename "$file")
  readelf -h "$file" | grep -q 'Type: *DYN' || fail "$name is not position-independent"
  readelf -lW "$file" | grep -q GNU_RELRO || fail "$name has no read-only relocations"
  readelf -dW "$file" | grep -q 'BIND_NOW\|FLAGS.*NOW' || fail "$name is not linked with -z now"
  readelf -sW --dyn-syms "$file" | grep -q __stack_chk_fail || fail "$name has no stack protector"
  needed=$(readelf -dW "$file" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | tr '\n' ' ')
  echo "$name links: $needed"
  [[ "$needed" != *libcups* && "$needed" != *libcairo* && "$needed" != *libpango* ]] ||
    fail "$name links libcups, cairo or pango, which the program must load only when needed"
done

# The program looks for its modules where the package puts them.
grep -aq "/usr/lib/$multiarch/quorbel" "$binary" ||
  fail "the program does not look for its modules in /usr/lib/$multiarch/quorbel"

echo "--- man"
page="$root/usr/share/man/man1/quorbel.1.gz"
if MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -E UTF-8 -l "$page" >"$work/man.txt" 2>"$work/man.err"; then
  grep -q '^SYNOPSIS' "$work/man.txt" || fail "man -l shows no SYNOPSIS"
  grep -q 'quorbel import' "$work/man.txt" || fail "man -l shows no import command"
  if [ -s "$work/man.err" ]; then
    cat "$work/man.err"
    fail "man -l warns about the page"
  fi
  head -n 3 "$work/man.txt"
else
  cat "$work/man.err"
  fail "man -l cannot render the page"
fi

if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$root/usr/share/applications/quorbel.desktop" || fail "desktop-file-validate rejects the entry"
fi
grep -qx 'Terminal=true' "$root/usr/share/applications/quorbel.desktop" || fail "the desktop entry does not start a terminal"

if [ "$failures" -ne 0 ]; then
  echo "$failures failed"
  exit 1
fi
echo "The package $(basename "$deb") is whole and clean"
