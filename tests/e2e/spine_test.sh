# The real binary in a real terminal: frames and titles, an unknown key, a
# cursor key, quitting, and the terminal left as it was.
. "$(dirname "$0")/lib.sh"

start_quorbel
wait_for "press any key to begin"
type_keys Space
wait_for "[ Memory ]"
screen | grep -qF "┌─[ Memory ]────────┐" || fail "memory window frame"
screen | grep -qF "┌─[ Categories ]────┐" || fail "categories window frame"
screen | grep -qF "[ Input ]" || fail "input window"
screen | grep -qF "Commands: C, D, H, I, L, R, S, U, V, <, >" || fail "command list"
screen | grep -qF "Records     : 0000" || fail "record count"

type_keys x
wait_for "Unknown Command"

# Raw keys: Ctrl-C and Ctrl-Z are bytes 3 and 26, not signals.
type_keys Escape n Enter
type_keys C-c
wait_for "Unknown Command"
type_keys Escape n Enter
type_keys C-z
wait_for "Unknown Command"
screen | grep -qF "Commands: C, D, H, I, L, R, S, U, V, <, >" || fail "the program did not survive Ctrl-C and Ctrl-Z"

# A key without a character code: its leading 0 is unknown, and so is the
# scan code of cursor down (that of P). Cursor up's scan code is that of H
# and opens the help.
type_keys Escape n Enter
sleep 0.2
screen | grep -qF "Unknown Command" && fail "error line not blanked"
type_keys Down
wait_for "Unknown Command"
type_keys Up
wait_for "[ Help ]"
type_keys Escape
sleep 0.3
screen | grep -qF "[ Help ]" && fail "help still showing"

# A typed character outside ASCII arrives as one code page 437 byte, which
# the editor refuses; a character without one is refused the same way.
type_keys v
wait_for "Record Number ?"
type_keys é
wait_for "Illegal Character"
type_keys Escape
type_keys 7 Enter
wait_for "Record Number Out Of Range"

# Too small a terminal shows what it needs; made larger, the screen is back.
tm resize-window -x 60 -y 20
wait_for "needs a terminal of 80x25"
tm resize-window -x 80 -y 25
wait_for "Commands: C, D, H, I, L, R, S, U, V, <, >"
screen | grep -qF "Record Number Out Of Range" || fail "the error line did not come back"

# Colour: the memory frame in brown/yellow (PC 6), the title in light magenta.
screen -e | head -1 | grep -q $'\e\\[' || fail "no colour on the screen"

type_keys Escape y Enter
wait_for "EXIT="
expect_line 1 "All done!"
expect_line 2 ""
line 3 | grep -q "^EXIT=0" || fail "exit status"
screen -J | grep -q " icanon " || fail "terminal left in raw mode"
screen -J | grep -q " echo " || fail "terminal left without echo"
pass
