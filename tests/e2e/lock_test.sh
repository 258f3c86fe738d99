# Two programs on one list: the second opens it read-only and cannot lose
# the first one's changes; the lock goes with the first program's process,
# also when it is killed outright.
. "$(dirname "$0")/lib.sh"

# A second program in a window of its own, in the same folder.
start_second() {
  tm new-window -d -n second -c "$WORK" \
    "env LANG=C.UTF-8 LC_ALL=C.UTF-8 '$QUORBEL'; echo \"EXIT=\$?\"; exec sleep 600"
}
second_screen() { tm capture-pane -p -t :second; }
wait_for_second() {
  for _ in $(seq 600); do
    second_screen | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  echo "FAIL: the second program did not show: $1"
  second_screen
  exit 1
}

start_quorbel
begin
enter_record Smith
wait_for "Records     : 0001"

start_second
wait_for_second "press any key to begin"
tm send-keys -t :second Space
wait_for_second "List Open Elsewhere"
for key in i u r c; do
  tm send-keys -t :second "$key"
  wait_for_second "List Is Read Only"
  tm send-keys -t :second x
  wait_for_second "Unknown Command"
done
tm send-keys -t :second Escape
sleep 0.2
tm send-keys -t :second y Enter
wait_for_second "EXIT=0"
[ -e "$WORK/QUORBEL.DAT" ] && fail "the read-only program wrote the list"

# The first program still saves its change.
type_keys Escape y Enter
wait_for "EXIT=0"
[ "$(dd if="$WORK/QUORBEL.DAT" bs=1 skip=192 count=5 2>/dev/null)" = Smith ] || fail "the first program's record is lost"
new_tmux

# Killed with SIGKILL, the first program leaves no lock behind.
start_quorbel
begin
wait_for "Records     : 0001"
signal_quorbel KILL
wait_for "EXIT=137"
start_second
wait_for_second "press any key to begin"
tm send-keys -t :second Space
wait_for_second "Records     : 0001"
second_screen | grep -qF "List Open Elsewhere" && fail "a stale lock after SIGKILL"
tm send-keys -t :second i
wait_for_second "Last Name>"
new_tmux

# Two folders whose QUORBEL.DAT are links to one list share its one lock:
# while the program has the list open through one link, a job through the
# other is refused and the list is untouched.
mkdir "$WORK/lists" "$WORK/a" "$WORK/b"
mv "$WORK/QUORBEL.DAT" "$WORK/lists/QUORBEL.DAT"
ln -s ../lists/QUORBEL.DAT "$WORK/a/QUORBEL.DAT"
ln -s ../lists/QUORBEL.DAT "$WORK/b/QUORBEL.DAT"
before=$(sha256sum < "$WORK/lists/QUORBEL.DAT")
WORK_LIST=$WORK; WORK=$WORK/a
start_quorbel
begin
wait_for "Records     : 0001"
WORK=$WORK_LIST
printf 'BEGIN:VCARD\r\nVERSION:3.0\r\nN:Jones;Ann;;;\r\nFN:Ann Jones\r\nEND:VCARD\r\n' > "$WORK/ann.vcf"
if err=$("$QUORBEL" -C "$WORK/b" import "$WORK/ann.vcf" 2>&1); then
  fail "an import through the second link ran beside the program: $err"
fi
echo "$err" | grep -qF "open in another Quorbel" || fail "the refusal does not say why: $err"
[ "$(sha256sum < "$WORK/lists/QUORBEL.DAT")" = "$before" ] || fail "the list changed under the program"
pass
