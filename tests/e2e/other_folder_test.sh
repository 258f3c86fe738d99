# quorbel -C DIR runs the full-screen program on the list in DIR: the list
# is read and saved there, and nothing is written where it was started.
. "$(dirname "$0")/lib.sh"

mkdir "$WORK/other"
tm new-session -d -x 80 -y 25 -c "$WORK" \
  "env LANG=C.UTF-8 LC_ALL=C.UTF-8 '$QUORBEL' -C other; echo \"EXIT=\$?\"; exec sleep 600"
tm set-option -g remain-on-exit on >/dev/null
begin
enter_record Faraway
wait_for "Records     : 0001"
type_keys Escape y Enter
wait_for "EXIT=0"
[ -f "$WORK/other/QUORBEL.DAT" ] || fail "the list was not saved in the folder -C named"
[ -e "$WORK/QUORBEL.DAT" ] && fail "a list was saved where the program was started"
head -c 212 "$WORK/other/QUORBEL.DAT" | tail -c 20 | grep -q Faraway || fail "the saved list does not hold the record"

# And back again: the list in DIR is the one the program shows.
new_tmux
tm new-session -d -x 80 -y 25 -c "$WORK" \
  "env LANG=C.UTF-8 LC_ALL=C.UTF-8 '$QUORBEL' -C other; echo \"EXIT=\$?\"; exec sleep 600"
begin
wait_for "Records     : 0001"
type_keys Escape y Enter
wait_for "EXIT=0"
pass
