#!/usr/bin/env bash
# The peak resident memory of a labels job against its length: the full
# list of 3,412 records on Avery 5160 with --copies 1, 10, 100 and 1000 (up
# to 3.4 million labels, 113,734 sheets). Pages go to the output as they
# are drawn, a batch at a time, so the peak stays flat whatever the count;
# the script fails when the largest job's peak is more than twice the
# smallest's. Reports the peak, the time and the PDF's size of each.
#
#   bench/copies_bench.sh [path/to/quorbel] [largest copies]
#
# Needs Python and GNU time (/usr/bin/time). Not run by the tests: the
# largest job takes minutes.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
QUORBEL=$(realpath "${1:-$here/../build/quorbel}")
LARGEST=${2:-1000}
[ -x /usr/bin/time ] || { echo "copies_bench: /usr/bin/time is not installed (Debian package time)" >&2; exit 1; }
work=$(mktemp -d /tmp/quorbel-copies-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
PYTHONPATH="$here/../pages/tests" python3 - "$work" <<'PY'
import sys
from pdfcheck import record, write_list
write_list(sys.argv[1], [record(last="N%04d" % k, first="Ann", middle="Lee", address="%d Elm St Apt %d" % (k, k % 40),
                                city="Springfield", state="IL", zip="62704") for k in range(3412)])
PY
first_peak=0
last_peak=0
for copies in 1 10 100 1000; do
  [ "$copies" -le "$LARGEST" ] || break
  /usr/bin/time -f "%M %e" -o "$work/time" "$QUORBEL" -C "$work" labels --sheet avery-5160 --copies "$copies" \
    -o "$work/labels.pdf" 2>/dev/null
  read -r peak seconds <"$work/time"
  size=$(stat -c %s "$work/labels.pdf")
  printf 'copies %5d: peak %7d KiB, %8.2f s, PDF %11d bytes\n' "$copies" "$peak" "$seconds" "$size"
  [ "$first_peak" -eq 0 ] && first_peak=$peak
  last_peak=$peak
done
if [ "$last_peak" -gt $((first_peak * 2)) ]; then
  echo "copies_bench: the peak grew from $first_peak KiB to $last_peak KiB" >&2
  exit 1
fi
