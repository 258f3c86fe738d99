#!/usr/bin/env bash
# Removes exactly the files that an install from this build put in place,
# as its manifest lists them, under DESTDIR when that is set, and nothing
# else. The folders stay, since other programs may keep files in them.
#
#   packaging/uninstall.sh BUILD/install_manifest.txt
set -eu
manifest=${1:?usage: packaging/uninstall.sh BUILD/install_manifest.txt}
if [ ! -f "$manifest" ]; then
  echo "uninstall: $manifest is missing: nothing was installed from this build (make install writes it)" >&2
  exit 1
fi
status=0
# The manifest's last line has no line feed.
while IFS= read -r path || [ -n "$path" ]; do
  [ -n "$path" ] || continue
  target="${DESTDIR:-}$path"
  if [ -d "$target" ] && [ ! -L "$target" ]; then
    echo "uninstall: $target is a folder, left as it is" >&2
    status=1
  elif [ -e "$target" ] || [ -L "$target" ]; then
    if rm -f -- "$target"; then echo "Removed $target"; else status=1; fi
  fi
done <"$manifest"
exit $status
