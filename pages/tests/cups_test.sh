# Page jobs through a real CUPS server: labels, envelopes and the directory
# sent with --print, and the full-screen l and d printing on the sheet of
# the settings file, each arrive as one PDF job with its page count, media
# size and no scaling; a queue that cannot take a job is refused first.
#
# The server is a private one of scripts/with-cups.sh, started for this test
# alone, since the jobs of tests running beside it on a shared server would
# take the job numbers those tests wait for. Without a server the test skips.
if [ -z "${QUORBEL_TEST_CUPS_DIR:-}" ] || [ -z "${CUPS_SERVER:-}" ]; then
  echo "SKIP: no private CUPS server; run the tests through scripts/with-cups.sh (as make test does)"
  exit 77
fi
here=$(cd "$(dirname "$0")" && pwd)
if [ -z "${QUORBEL_PAGES_OWN_CUPS:-}" ]; then
  QUORBEL_PAGES_OWN_CUPS=1 exec "$here/../../scripts/with-cups.sh" bash "$0" "$@"
fi
command -v pdfinfo >/dev/null || { echo "SKIP: pdfinfo is not installed (poppler-utils)"; exit 77; }
. "$here/../../tests/e2e/lib.sh"

QUEUE="quorbel-pages-$$"
OUT="$QUORBEL_TEST_CUPS_DIR/out/$QUEUE"
mkdir -m 777 "$OUT"
cleanup() {
  lpadmin -x "$QUEUE" >/dev/null 2>&1
  e2e_cleanup
}
trap cleanup EXIT

# A printer that keeps the options CUPS handed each job, then the job's
# bytes through the server's own test backend beside it: options-N is
# there before job-N.
backend="$QUORBEL_TEST_CUPS_DIR/bin/backend/quorbelpages"
cat >"$backend" <<'BACKEND'
#!/bin/sh
if [ $# -eq 0 ]; then
  echo 'direct quorbelpages "Unknown" "Quorbel page test printer"'
  exit 0
fi
umask 022
out=${DEVICE_URI#quorbelpages:}
printf '%s\n' "$5" >"$out/.options-$1" || exit 1
mv "$out/.options-$1" "$out/options-$1"
DEVICE_URI="quorbeltest:$out" exec "${0%/*}/quorbeltest" "$@"
BACKEND
chmod 755 "$backend"
lpadmin -p "$QUEUE" -E -v "quorbelpages:$OUT" -m raw 2>/dev/null || { echo "FAIL: lpadmin could not make the queue"; exit 1; }
lpadmin -d "$QUEUE" || { echo "FAIL: lpadmin could not make the queue the default"; exit 1; }

PYTHONPATH="$here" python3 -c "
import sys
from pdfcheck import record, write_list
write_list(sys.argv[1], [record(last='R%02d' % k, first='Ann', address='%d Elm St' % k, city='Town', state='IL',
                                zip='62704') for k in range(1, 32)])
" "$WORK"
mkdir -p "$WORK/config/quorbel"

jobs_seen=0
# Waits for the next job of the queue; checks its pages, media and options.
expect_job() {
  local what=$1 pages=$2 media=$3 job=
  for _ in $(seq 200); do
    job=$(ls "$OUT" | grep '^job-' | sort -t- -k2 -n | sed -n "$((jobs_seen + 1))p")
    [ -n "$job" ] && break
    sleep 0.1
  done
  [ -n "$job" ] || fail "$what: no job reached the printer"
  jobs_seen=$((jobs_seen + 1))
  local n=${job#job-}
  head -c 5 "$OUT/$job" | grep -q '^%PDF-' || fail "$what: the job is not a PDF"
  local got
  got=$(pdfinfo "$OUT/$job" | sed -n 's/^Pages: *//p')
  [ "$got" = "$pages" ] || fail "$what: $got pages, not $pages"
  grep -q "media=$media" "$OUT/options-$n" || fail "$what: not media=$media: $(cat "$OUT/options-$n")"
  grep -q "print-scaling=none" "$OUT/options-$n" || fail "$what: scaled: $(cat "$OUT/options-$n")"
  echo "ok: $what"
}

q() { (cd "$WORK" && env XDG_CONFIG_HOME="$WORK/config" "$QUORBEL" "$@"); }

q labels --sheet avery-l7160 --print --printer "$QUEUE" 2>"$WORK/err" || fail "labels --print: $(cat "$WORK/err")"
expect_job "labels on avery-l7160" 2 iso_a4_210x297mm
q envelopes --size dl --record 1 --print 2>"$WORK/err" || fail "envelopes --print: $(cat "$WORK/err")"
expect_job "an envelope" 1 iso_dl_110x220mm
q directory --pdf --paper letter --print 2>"$WORK/err" || fail "directory --print: $(cat "$WORK/err")"
expect_job "the directory" 2 na_letter_8.5x11in

# A queue that takes no jobs, or one that is not there (named, with the
# queues there are): refused before anything is drawn or sent.
cupsdisable "$QUEUE"
q labels --sheet avery-5160 --print 2>"$WORK/err" && fail "labels --print to a disabled queue succeeded"
grep -q "quorbel: Printer Not Ready" "$WORK/err" || fail "a disabled queue: $(cat "$WORK/err")"
q labels --sheet avery-5160 --print --printer no-such-queue 2>"$WORK/err" && fail "a queue that is not there"
grep -qF "quorbel: there is no printer \"no-such-queue\"; the printers are $QUEUE" "$WORK/err" ||
  fail "a queue that is not there: $(cat "$WORK/err")"
cupsenable "$QUEUE"

# A printer that reports its unprintable margins (a quarter inch, from its
# driver): labels whose text comes closer are sent, with a warning.
DRIVER="quorbel-pages-driver-$$"
mkdir -m 777 "$QUORBEL_TEST_CUPS_DIR/out/$DRIVER"
lpadmin -p "$DRIVER" -E -v "quorbeltest:$QUORBEL_TEST_CUPS_DIR/out/$DRIVER" \
  -P "$here/../../tests/e2e/fixtures/text_printer.ppd" 2>/dev/null || fail "lpadmin could not make the queue with a driver"
q labels --sheet zweckform-3475 --print --printer "$DRIVER" 2>"$WORK/err" || fail "labels to $DRIVER: $(cat "$WORK/err")"
grep -q "warning: text on zweckform-3475 falls inside the printer's unprintable margin: 5.0 mm from the left edge (6.3" \
  "$WORK/err" || fail "no warning of the printer's margin: $(cat "$WORK/err")"
grep -q "2 pages sent to the printer" "$WORK/err" || fail "the labels were not sent: $(cat "$WORK/err")"
q labels --sheet zweckform-3475 --print 2>"$WORK/err" || fail "labels to $QUEUE: $(cat "$WORK/err")"
grep -q "warning" "$WORK/err" && fail "a raw queue reports no margins, and 5 mm clears the usual 4: $(cat "$WORK/err")"
expect_job "labels on zweckform-3475" 2 iso_a4_210x297mm
lpadmin -x "$DRIVER"
echo "ok: the printer's own margins"

# The full-screen program with a settings file that says to print on a sheet.
cat >"$WORK/config/quorbel/quorbel.conf" <<CONF
print_on_sheet = yes
sheet = avery-5160
paper = a4
printer = $QUEUE
CONF
start_quorbel "CUPS_SERVER='$CUPS_SERVER' XDG_CONFIG_HOME='$WORK/config'"
wait_for "press any key to begin"
type_keys Space
wait_for "Records     : 0031"
type_keys l
wait_for "Print All, By Category, Record [a/c/r]?"
type_keys a Enter
wait_for "Printing Finished."
expect_job "l on avery-5160" 2 na_letter_8.5x11in
type_keys l
wait_for "Print All, By Category, Record [a/c/r]?"
type_keys r Enter
wait_for "Number Of Labels ?"
type_keys 5 Enter
wait_for "Printing Finished."
expect_job "l r with 5 copies" 1 na_letter_8.5x11in
type_keys d
wait_for "Print All Or By Category [a/c]?"
type_keys a Enter
wait_for "Directory Finished"
expect_job "d on A4" 2 iso_a4_210x297mm
cupsdisable "$QUEUE"
type_keys l
wait_for "Printer Not Ready"
screen | grep -qF "[a/c/r]" && fail "l asked its question of a disabled queue"
cupsenable "$QUEUE"
type_keys Escape y Enter
wait_for "EXIT="
line 3 | grep -q "^EXIT=0" || fail "exit status"
[ "$(ls "$OUT" | grep -c '^job-')" = 7 ] || fail "jobs: $(ls "$OUT")"
pass
