# Accented names printed from l and d through a real CUPS server: a queue
# with a driver (CUPS's texttopdf sets the text on pages) gets the text as
# UTF-8 and prints "Belém"; a raw queue gets the list's code page 437
# bytes as they are (é is 0x82).
#
# The server is a private one of scripts/with-cups.sh, started for this
# test alone, so that no other test's jobs come between. Without a server,
# or without CUPS's text filter (cups-filters), the test skips.
if [ -z "${QUORBEL_TEST_CUPS_DIR:-}" ] || [ -z "${CUPS_SERVER:-}" ]; then
  echo "SKIP: no private CUPS server; run the tests through scripts/with-cups.sh (as make test does)"
  exit 77
fi
here=$(cd "$(dirname "$0")" && pwd)
if [ -z "${QUORBEL_ACCENTS_OWN_CUPS:-}" ]; then
  QUORBEL_ACCENTS_OWN_CUPS=1 exec "$here/../../scripts/with-cups.sh" bash "$0" "$@"
fi
[ -x "$QUORBEL_TEST_CUPS_DIR/bin/filter/texttopdf" ] || { echo "SKIP: texttopdf is not installed (cups-filters)"; exit 77; }
command -v pdftocairo >/dev/null || { echo "SKIP: pdftocairo is not installed (poppler-utils)"; exit 77; }
. "$here/lib.sh"
export LC_ALL=C

RAW="quorbel-raw-$$"
DRIVER="quorbel-text-$$"
for q in "$RAW" "$DRIVER"; do mkdir -m 777 "$QUORBEL_TEST_CUPS_DIR/out/$q"; done
cleanup() {
  for q in "$RAW" "$DRIVER"; do lpadmin -x "$q" >/dev/null 2>&1; rm -rf "$QUORBEL_TEST_CUPS_DIR/out/$q"; done
  e2e_cleanup
}
trap cleanup EXIT
lpadmin -p "$RAW" -E -v "quorbeltest:$QUORBEL_TEST_CUPS_DIR/out/$RAW" -m raw 2>/dev/null ||
  { echo "FAIL: lpadmin could not make the raw queue"; exit 1; }
lpadmin -p "$DRIVER" -E -v "quorbeltest:$QUORBEL_TEST_CUPS_DIR/out/$DRIVER" -P "$here/fixtures/text_printer.ppd" 2>/dev/null ||
  { echo "FAIL: lpadmin could not make the queue with a driver"; exit 1; }

# A field: its bytes (printf escapes), then 0 bytes to its width.
field() {
  local bytes
  bytes=$(printf "$1"; printf x)
  bytes=${bytes%x}
  printf '%s' "$bytes"
  head -c $(($2 - ${#bytes})) /dev/zero
}
record() {
  field "$1" 20; field "$2" 20; field "" 20; field "$3" 40; field "$4" 20; field "" 2; field "$5" 5
  head -c 63 /dev/zero; printf '\001\000'
}
{
  printf '\002\000\032\012\306\007\012\015\300\000'; head -c 182 /dev/zero
  record 'Bel\202m' 'Ant\242nio' 'Rua da S\202 5' 'Lisboa' 01100
} >"$WORK/QUORBEL.DAT"

# Waits up to a minute for job $2 (1 for the first) to reach queue $1;
# prints its path.
next_job() {
  local out="$QUORBEL_TEST_CUPS_DIR/out/$1" n=$2 job
  for _ in $(seq 600); do
    job=$(ls "$out" | grep '^job-' | sort -t- -k2 -n | sed -n "${n}p")
    [ -n "$job" ] && { echo "$out/$job"; return 0; }
    sleep 0.1
  done
  fail "job $n did not reach $1"
}

# What a reader of the printed pages finds: texttopdf's PDF has no text
# layer of its own, so cairo draws it again and pdftotext reads that.
page_text() {
  pdftocairo -pdf "$1" "$WORK/redrawn.pdf" || fail "pdftocairo could not read $1"
  pdftotext -layout "$WORK/redrawn.pdf" -
}

print_both() {
  type_keys l
  wait_for "Print All, By Category, Record [a/c/r]?"
  type_keys a Enter
  wait_for "Printing Finished."
  type_keys x
  wait_for "Unknown Command"
  type_keys d
  wait_for "Print All Or By Category [a/c]?"
  type_keys a Enter
  wait_for "Directory Finished"
}

job=0
for queue in "$DRIVER" "$RAW"; do
  lpadmin -d "$queue" || fail "lpadmin could not make $queue the default"
  start_quorbel "CUPS_SERVER='$CUPS_SERVER'"
  wait_for "press any key to begin"
  type_keys Space
  wait_for "Records     : 0001"
  print_both
  type_keys Escape y Enter
  wait_for "EXIT="
  new_tmux
done

labels=$(next_job "$DRIVER" 1)
head -c 5 "$labels" | grep -q '^%PDF-' || fail "the queue with a driver did not make a PDF of the labels"
page_text "$labels" | grep -q "Belém, António" || fail "the labels' page: $(page_text "$labels")"
page_text "$labels" | grep -q "Rua da Sé 5" || fail "the labels' page: $(page_text "$labels")"
directory=$(next_job "$DRIVER" 2)
page_text "$directory" | grep -q "Belém, António" || fail "the directory's page: $(page_text "$directory")"
echo "ok: a queue with a driver prints the accents"

printf 'Bel\202m, Ant\242nio \r\nRua da S\202 5\r\nLisboa,   01100\r\n\r\n\r\n\r\n' >"$WORK/labels.want"
cmp "$(next_job "$RAW" 1 | tail -1)" "$WORK/labels.want" || fail "the raw queue's labels differ from the list's bytes"
grep -q "Bel$(printf '\202')m" "$(next_job "$RAW" 2 | tail -1)" || fail "the raw queue's directory lacks the list's bytes"
echo "ok: a raw queue gets the list's bytes"
pass
