# Told to stop (SIGTERM) while it waits for a key, the program ends with
# status 0 and leaves the terminal as it found it.
. "$(dirname "$0")/lib.sh"

start_quorbel
begin
wait_for "Commands: C, D, H, I, L, R, S, U, V, <, >"
signal_quorbel TERM
wait_for "EXIT="
expect_line 1 "All done!"
line 3 | grep -q "^EXIT=0" || fail "exit status"
screen -J | grep -q " icanon " || fail "terminal left in raw mode"
screen -J | grep -q " echo " || fail "terminal left without echo"
[ -e "$WORK/QUORBEL.DAT" ] && fail "an unchanged list was written"
pass
