# The real binary told to stop by SIGHUP, SIGTERM, SIGINT and SIGQUIT from
# outside (in raw mode the keyboard sends none of them), after a record
# was entered and while a second one is half typed: the list is saved
# without a question (the half-typed record is not part of it), the program
# says "All done!", exits 0 and leaves the terminal as it found it.
. "$(dirname "$0")/lib.sh"

for signal in HUP TERM INT QUIT; do
  rm -f "$WORK"/QUORBEL.*
  start_quorbel
  begin
  enter_record Smith
  wait_for "Records     : 0001"
  type_keys i J o
  wait_for "Last Name>"

  signal_quorbel "$signal"
  wait_for "EXIT="

  expect_line 1 "All done!"
  line 3 | grep -q "^EXIT=0" || fail "exit status after SIG$signal"
  screen -J | grep -q " icanon " || fail "terminal left in raw mode after SIG$signal"
  screen -J | grep -q " echo " || fail "terminal left without echo after SIG$signal"
  [ "$(tm display-message -p '#{alternate_on}')" = 0 ] || fail "still on the alternate screen after SIG$signal"
  [ "$(tm display-message -p '#{cursor_flag}')" = 1 ] || fail "cursor hidden after SIG$signal"

  [ -f "$WORK/QUORBEL.DAT" ] || fail "no QUORBEL.DAT after SIG$signal"
  [ "$(stat -c %s "$WORK/QUORBEL.DAT")" = 384 ] || fail "QUORBEL.DAT is not a header and one record after SIG$signal"
  [ "$(dd if="$WORK/QUORBEL.DAT" bs=1 skip=192 count=5 2>/dev/null)" = Smith ] || fail "the record is not Smith after SIG$signal"
  ls "$WORK" | grep -Eqv '^QUORBEL\.(DAT|LCK|IDX)$' && fail "other files left after SIG$signal: $(ls "$WORK")"
  new_tmux
done

# A signal after which the save fails (a folder the program's user cannot
# write, the lock file already there): the terminal is restored, the reason
# is on standard error and the status is 1, never "All done!" and 0.
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null; then
  rm -f "$WORK"/QUORBEL.*
  : >"$WORK/QUORBEL.LCK"
  chmod 666 "$WORK/QUORBEL.LCK"
  chmod 555 "$WORK"
  QUORBEL=$(program_for_others)
  start_quorbel setpriv --reuid=65534 --regid=65534 --clear-groups
  begin
  enter_record Smith
  wait_for "Records     : 0001"
  signal_quorbel TERM
  wait_for "EXIT="
  screen | grep -q "^EXIT=1" || fail "exit status after a failed save"
  screen | grep -qF "quorbel: the changed list was not saved: Can't Open Output File" || fail "no reason on standard error"
  screen | grep -qF "All done!" && fail "All done! after a failed save"
  screen -J | grep -q " icanon " || fail "terminal left in raw mode after a failed save"
  chmod 755 "$WORK"
fi
pass
