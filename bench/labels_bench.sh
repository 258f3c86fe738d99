#!/usr/bin/env bash
# 3,412 labels on Avery 5160 (114 sheets) to a PDF: Quorbel's labels job
# beside glabels-3-batch doing the same merge onto glabels-data's own 5160
# template, from the same addresses, the two run in turn. Reports the CPU
# time (user + system) and the peak resident memory of each, the median of
# several rounds, and the ratios, which should be at most 1/20 for CPU and
# 1/10 for memory; exits 1 when one is not.
#
#   bench/labels_bench.sh [path/to/quorbel] [runs]
#
# Needs glabels-3-batch (Debian glabels, installed by scripts/deps.sh bench),
# Python and poppler's pdfinfo. Not run by the tests.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
QUORBEL=$(realpath "${1:-$here/../build/quorbel}")
RUNS=${2:-5}
for tool in glabels-3-batch pdfinfo python3; do
  command -v "$tool" >/dev/null || { echo "labels_bench: $tool is not installed (scripts/deps.sh bench)" >&2; exit 1; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/quorbel-labels-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The list, and the same three label lines as a CSV for glabels: the name
# line, the address, the city-state-zip line, as the l command composes them.
PYTHONPATH="$here/../pages/tests" python3 - "$work" <<'PY'
import csv, random, sys
from pdfcheck import record, write_list
random.seed(5160)
last = ["Anderson", "Baker", "Carter", "Dawson", "Ellis", "Fischer", "Garcia", "Hughes", "Ingram", "Jensen",
        "Kowalski", "Larsen", "Moreno", "Nakamura", "Olsen", "Peterson", "Quinn", "Rossi", "Schmidt", "Taylor"]
first = ["Ann", "Bob", "Carla", "David", "Eve", "Frank", "Grace", "Henry", "Irene", "Jack", "Karen", "Leo"]
streets = ["Elm St", "Oak Avenue", "Maple Drive", "Cedar Lane", "Pine Road", "Birch Court", "Willow Way"]
cities = [("Springfield", "IL"), ("Portland", "OR"), ("Salem", "MA"), ("Madison", "WI"), ("Austin", "TX")]
records, rows = [], []
for k in range(3412):
    l, f, m = random.choice(last), random.choice(first), random.choice(first)
    address = "%d %s Apt %d" % (random.randint(1, 9999), random.choice(streets), k % 40 + 1)
    city, state = random.choice(cities)
    zip_code = "%05d" % random.randint(1000, 99999)
    records.append(record(last=l, first=f, middle=m, address=address, city=city, state=state, zip=zip_code))
    middle = m if len(l) + len(f) + len(m) <= 35 else m[0] + "."
    rows.append(["%s, %s %s" % (l, f, middle), address, "%s, %s  %s" % (city, state, zip_code)])
write_list(sys.argv[1], records)
with open(sys.argv[1] + "/labels.csv", "w", newline="") as out:
    csv.writer(out).writerows(rows)
PY

# The glabels document: glabels-data's own Avery 5160 template, as gLabels
# offers it, one text object of the three merged fields, DejaVu Sans 11 pt,
# shrunk to fit, a tenth of an inch inside the label's edge: what Quorbel
# prints on its 5160.
templates=/usr/share/libglabels-3.0/templates/avery-us-templates.xml
[ -r "$templates" ] || { echo "labels_bench: $templates is missing (glabels-data)" >&2; exit 1; }
template=$(python3 - "$templates" <<'PY'
import re, sys
text = open(sys.argv[1], encoding="utf-8").read()
m = re.search(r'<Template brand="Avery" part="5160".*?</Template>', text, re.S)
if not m:
    sys.exit("labels_bench: no Avery 5160 in " + sys.argv[1])
print(m.group(0).replace(" _description=", " description="))
PY
) || exit 1
cat >"$work/labels.glabels" <<XML
<?xml version="1.0"?>
<Glabels-document xmlns="http://glabels.org/xmlns/3.0/">
  $template
  <Objects id="0" rotate="False">
    <Object-text x="0.1in" y="0.1in" w="2.425in" h="0.8in" justify="Left" valign="Center" auto_shrink="True"
                 a0="1" a1="0" a2="0" a3="1" a4="0" a5="0">
      <Span font_family="DejaVu Sans" font_size="11" font_weight="Regular" font_italic="False"
            color="0x000000ff" line_spacing="1"><Field name="1"/><NL/><Field name="2"/><NL/><Field name="3"/></Span>
    </Object-text>
  </Objects>
  <Merge type="Text/Comma" src="$work/labels.csv"/>
</Glabels-document>
XML

# The two in turn, round by round (quorbel, glabels, quorbel, glabels...),
# so that a drift in the machine's speed weighs on both alike; prints for
# each the median CPU seconds (user + system) and the median peak resident
# KB, as the kernel counts them for the finished child.
result=$(cd "$work" && XDG_CONFIG_HOME="$work/config" python3 - "$RUNS" "$work/run.err" \
  "$QUORBEL labels --sheet avery-5160 -o $work/quorbel.pdf" \
  "glabels-3-batch -o $work/glabels.pdf $work/labels.glabels" <<'PY'
import os, shlex, shutil, statistics, subprocess, sys
runs, errors, commands = int(sys.argv[1]), sys.argv[2], [shlex.split(c) for c in sys.argv[3:]]
cpu = [[] for _ in commands]
peak = [[] for _ in commands]
for _ in range(runs):
    for k, command in enumerate(commands):
        with open(errors, "w") as err:
            child = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=err)
            _, status, usage = os.wait4(child.pid, 0)
        if status != 0:
            sys.stderr.write("labels_bench: %s failed:\n%s" % (command[0], open(errors).read()))
            sys.exit(1)
        cpu[k].append(usage.ru_utime + usage.ru_stime)
        peak[k].append(usage.ru_maxrss)
print(" ".join("%.3f %d" % (statistics.median(c), statistics.median(p)) for c, p in zip(cpu, peak)))
PY
) || exit 1
read -r qc qm gc gm <<<"$result"
qp=$(pdfinfo "$work/quorbel.pdf" | sed -n 's/^Pages: *//p')
gp=$(pdfinfo "$work/glabels.pdf" | sed -n 's/^Pages: *//p')
echo "3,412 labels on Avery 5160, median of $RUNS rounds"
awk -v qc="$qc" -v gc="$gc" -v qm="$qm" -v gm="$gm" -v qp="$qp" -v gp="$gp" 'BEGIN {
  printf "%-16s %8s %10s %6s\n", "", "CPU s", "peak MB", "pages"
  printf "%-16s %8.3f %10.1f %6s\n", "quorbel", qc, qm / 1024, qp
  printf "%-16s %8.3f %10.1f %6s\n", "glabels-3-batch", gc, gm / 1024, gp
  printf "quorbel / glabels: CPU 1/%.1f (at most 1/20 wanted), memory 1/%.1f (at most 1/10 wanted)\n", gc / qc, gm / qm
  exit !(gc / qc >= 20 && gm / qm >= 10) }'
