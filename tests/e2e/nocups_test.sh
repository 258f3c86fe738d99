# Without libcups on the machine the program starts and runs as ever, and
# printing says "Printer Not Ready". The library is hidden in a private
# mount namespace, under an empty file, so only this test sees it gone.
. "$(dirname "$0")/lib.sh"

[ "$(id -u)" = 0 ] || { echo "SKIP: needs root for a private mount namespace"; exit 77; }
lib=$(ldconfig -p | awk '/libcups\.so\.2 / { print $NF; exit }')
[ -n "$lib" ] || { echo "SKIP: libcups is not installed, nothing to hide"; exit 77; }
unshare -m true 2>/dev/null || { echo "SKIP: no mount namespaces here"; exit 77; }
: >"$WORK/empty"

TERM=${TERM:-xterm} unshare -m bash -c "mount --bind '$WORK/empty' '$(realpath "$lib")' &&
  tmux -L '$E2E_SOCKET' new-session -d -x 80 -y 25 -c '$WORK' \
    \"env LANG=C.UTF-8 LC_ALL=C.UTF-8 '$QUORBEL'; echo EXIT=\\\$?; exec sleep 600\"" ||
  { echo "SKIP: cannot hide the library"; exit 77; }
wait_for "press any key to begin"
type_keys Space
wait_for "Commands: "
type_keys l
wait_for "Printer Not Ready"
type_keys d
wait_for "Printer Not Ready"
type_keys Escape y Enter
wait_for "EXIT=0"
pass
