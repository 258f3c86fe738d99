# The real binary printing to a real CUPS server: labels and the directory
# reach a raw queue byte for byte; a disabled, a rejecting and a removed
# queue each give "Printer Not Ready".
#
# The server is the private one of scripts/with-cups.sh (make test runs the
# tests through it); without it the test skips.
if [ -z "${QUORBEL_TEST_CUPS_DIR:-}" ] || [ -z "${CUPS_SERVER:-}" ]; then
  echo "SKIP: no private CUPS server; run the tests through scripts/with-cups.sh (as make test does)"
  exit 77
fi
. "$(dirname "$0")/lib.sh"

QUEUE="quorbel-e2e-$$"
OUT="$QUORBEL_TEST_CUPS_DIR/out/$QUEUE"
mkdir -m 777 "$OUT"
cleanup() {
  lpadmin -x "$QUEUE" >/dev/null 2>&1
  rm -rf "$OUT"
  e2e_cleanup
}
trap cleanup EXIT

lpadmin -p "$QUEUE" -E -v "quorbeltest:$OUT" -m raw 2>/dev/null || { echo "FAIL: lpadmin could not make the queue"; exit 1; }
lpadmin -d "$QUEUE" || { echo "FAIL: lpadmin could not make the queue the default"; exit 1; }

# A field: its text, then 0 bytes to its width.
field() { printf '%s' "$1"; head -c $(($2 - ${#1})) /dev/zero; }
# A record: last, first, middle, address, city, state, zip and the category mask in octal.
record() {
  field "$1" 20; field "$2" 20; field "$3" 20; field "$4" 40; field "$5" 20; field "$6" 2; field "$7" 5
  head -c 63 /dev/zero; printf "\\$8\\0"
}
{
  printf '\002\000\032\012\306\007\012\015\300\000'; head -c 182 /dev/zero
  record Smith John Quincy "12 Elm St" Springfield IL 62704 001
  record Jones "" Lee "" Rome "" 00100 002
} >"$WORK/QUORBEL.DAT"

# Waits up to ten seconds for job number $1 of the queue; prints its path.
job_file() {
  for _ in $(seq 100); do
    [ -f "$OUT/job-$1" ] && { echo "$OUT/job-$1"; return 0; }
    sleep 0.1
  done
  fail "job $1 did not reach the printer"
}

start_quorbel "CUPS_SERVER='$CUPS_SERVER'"
wait_for "press any key to begin"
type_keys Space
wait_for "Records     : 0002"

# Labels of the whole list.
type_keys l
wait_for "Print All, By Category, Record [a/c/r]?"
type_keys a Enter
wait_for "Printing Finished."
printf 'Smith, John Quincy\r\n12 Elm St\r\nSpringfield, IL  62704\r\n\r\n\r\n\r\nJones,  Lee\r\n\r\nRome,   00100\r\n\r\n\r\n\r\n' >"$WORK/labels.want"
cmp "$(job_file 1 | tail -1)" "$WORK/labels.want" || fail "the labels the printer got differ from those wanted"

# The directory: one row of two entries on one page.
type_keys d
wait_for "Print All Or By Category [a/c]?"
type_keys a Enter
wait_for "Directory Finished"
{
  printf '    Quorbel by TELVO -- Directory Listing\r\n\r\n'
  printf '    %-40s%-35s\r\n' "Smith, John Quincy" "Jones,  Lee"
  printf '    %-75s\r\n' "12 Elm St"
  printf '    %-40s%-35s\r\n\r\n' "Springfield, IL  62704" "Rome,   00100"
  for _ in $(seq 55); do printf '\r\n'; done
  printf '%32s- Page 01 -\f' ""
} >"$WORK/directory.want"
cmp "$(job_file 2 | tail -1)" "$WORK/directory.want" || fail "the directory the printer got differs from the one wanted"

# A queue that cannot take a job: the command says so before it asks anything.
not_ready() {
  local command=$1 why=$2
  type_keys x
  wait_for "Unknown Command"
  type_keys "$command"
  wait_for "Printer Not Ready"
  screen | grep -qF "[a/c" && fail "$why: the command asked its question"
  return 0
}
cupsdisable "$QUEUE"
not_ready l "disabled queue"
not_ready d "disabled queue"
cupsenable "$QUEUE"
cupsreject "$QUEUE"
not_ready l "rejecting queue"
not_ready d "rejecting queue"
cupsaccept "$QUEUE"
lpadmin -x "$QUEUE"
not_ready l "removed queue"
not_ready d "removed queue"
[ "$(ls "$OUT")" = "$(printf 'job-1\njob-2')" ] || fail "a job reached the printer when it was not ready: $(ls "$OUT")"

type_keys Escape y Enter
wait_for "EXIT="
line 3 | grep -q "^EXIT=0" || fail "exit status"
pass
