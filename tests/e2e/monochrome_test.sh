# NO_COLOR gives the monochrome display: no colours, only bright and reverse.
. "$(dirname "$0")/lib.sh"

start_quorbel NO_COLOR=1
wait_for "press any key to begin"
type_keys Space
wait_for "Commands: C, D, H, I, L, R, S, U, V, <, >"
screen -e | grep -qE $'\e\\[([0-9;]*;)?(3[0-7]|9[0-7]|38;)' && fail "colours shown with NO_COLOR"
screen -e | grep -qF $'\e[1m' || fail "no bright text"
type_keys Escape y Enter
wait_for "EXIT=0"
pass
