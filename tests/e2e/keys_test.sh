# Escape sequences that a terminal sends unasked (a bracketed paste, mouse
# reports) never become field text; pasted printable text does. A lone Esc
# still quits, and "All done!" is left in green.
. "$(dirname "$0")/lib.sh"

start_quorbel
wait_for "press any key to begin"
type_keys Space
wait_for "Commands: "
type_keys i
wait_for "Last Name>"
# An SGR mouse report, an old-style one, then a paste with a line break.
tm send-keys -l $'\e[<0;10;10M'
tm send-keys -l $'\e[M !!'
tm send-keys -l $'\e[200~Pas\nted\e[201~'
sleep 0.3
type_keys Enter
for _ in $(seq 10); do type_keys Enter; done
wait_for "Records     : 0001"
type_keys Escape y Enter
wait_for "EXIT="
screen | grep -q "^EXIT=0" || fail "exit status"
name=$(dd if="$WORK/QUORBEL.DAT" bs=1 skip=192 count=20 2>/dev/null | tr -d '\0')
[ "$name" = "Pasted" ] || fail "last name was stored as [$name]"
# The farewell in green (SGR 32), the terminal's own colours after it.
screen -e | head -1 | grep -qF $'\e[32mAll done!' || fail "All done! is not green: $(screen -e | head -1 | od -c | head -3)"
pass
