#!/usr/bin/env bash
# The start-up figures, side by side with abook on the same 3,412 people:
#
#   - peak RSS and CPU time (user + system) of a start and a quit in a real
#     terminal (tmux, 80x25), each program run in turn, the median of RUNS;
#   - the shared libraries each running program has mapped (from
#     /proc/PID/maps, the loader and quorbel's own module included), and
#     that quorbel's include no TLS, Kerberos, LDAP, curl, CUPS, Avahi,
#     cairo, pango or libm library;
#   - the read and write calls of quorbel's load and save (strace);
#   - the load and save of the list in process (the store benchmarks).
#
#   bench/startup.sh [RUNS]          RUNS counted runs of each, 9 if not given
#
# QUORBEL names the program (build/quorbel, built with `make` when missing);
# BENCH_BUILD the benchmarks' build folder (build-bench, built when missing).
# The figures are printed; the files behind them go in a folder under
# $TMPDIR (/tmp if unset), removed at the end. Exits 1 when a figure
# misses its bound (peak RSS and CPU at most abook's, peak RSS under
# 3.5 MB) or quorbel maps a library it must not.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
runs=${1:-9}
"$root/scripts/deps.sh" bench
quorbel=${QUORBEL:-$root/build/quorbel}
[ -x "$quorbel" ] || make -C "$root" all
quorbel=$(realpath "$quorbel")
bench_build=$(realpath -m "${BENCH_BUILD:-$root/build-bench}")
abook=$(command -v abook)
work=$(mktemp -d "${TMPDIR:-/tmp}/quorbel-startup-XXXXXX")
socket="quorbel-startup-$$"
tm() { TERM=xterm tmux -L "$socket" "$@"; }
trap 'tm kill-server >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
mkdir -p "$work/list" "$work/home"

# ---- The list: 3,412 people, the same in both programs' files ----------------
python3 - "$work/list/QUORBEL.DAT" "$work/addressbook" <<'PY'
import random, sys
rnd = random.Random(3412)
lasts = ["Smith", "Johnson", "Williams", "Brown", "Jones", "Garcia", "Miller", "Davis", "Rodriguez",
         "Martinez", "Hernandez", "Lopez", "Gonzalez", "Wilson", "Anderson", "Thomas", "Taylor", "Moore",
         "Jackson", "Martin", "Lee", "Perez", "Thompson", "White", "Harris", "Sanchez", "Clark", "Ramirez",
         "Lewis", "Robinson", "Walker", "Young", "Allen", "King", "Wright", "Scott", "Torres", "Nguyen",
         "Hill", "Flores", "Green", "Adams", "Nelson", "Baker", "Hall", "Rivera", "Campbell", "Mitchell",
         "Carter", "Roberts", "Featherstonehaugh", "Vanderbilt-Astor"]
firsts = ["James", "Mary", "Robert", "Patricia", "John", "Jennifer", "Michael", "Linda", "David",
          "Elizabeth", "William", "Barbara", "Richard", "Susan", "Joseph", "Jessica", "Thomas", "Sarah",
          "Charles", "Karen", "Christopher", "Lisa", "Daniel", "Nancy", "Matthew", "Betty", "Anthony",
          "Margaret", "Mark", "Sandra", "Maximilian", "Ann", "Bo"]
streets = ["Elm Street", "Oak Avenue", "Maple Drive", "Cedar Lane", "Pine Road", "Washington Blvd",
           "Lakeview Terrace", "Hillcrest Court", "Sunset Boulevard", "Old Mill Road"]
places = [("Springfield", "IL", "627"), ("Dover", "DE", "199"), ("Rome", "GA", "301"),
          ("Portland", "OR", "972"), ("Austin", "TX", "787"), ("Burlington", "VT", "054"),
          ("Santa Barbara", "CA", "931"), ("Ann Arbor", "MI", "481"), ("Boise", "ID", "837")]
notes = ["", "", "", "likes tea", "call after six", "cousin", "met at the club", "sends a card each year"]
names = ["Family", "Friends", "Work", "Club", "Church", "School", "Xmas", "Neighbours"]
widths = [20, 20, 20, 40, 20, 2, 5, 13, 10, 40]

def block(values, categories):
    out = b""
    for value, width in zip(values, widths):
        out += value.encode("cp437")[:width].ljust(width, b"\0")
    return out + bytes([categories, 0])

header = bytearray(192)
header[0:2] = (3412).to_bytes(2, "little")
header[2:8] = bytes([15, 3]) + (1988).to_bytes(2, "little") + bytes([5, 14])
header[8:10] = (192).to_bytes(2, "little")
for k, n in enumerate(names):
    header[10 + 10 * k:10 + 10 * k + len(n)] = n.encode()
data = bytes(header)
book = ["# abook addressbook file", "", "[format]", "program=abook", "version=0.6.1", ""]
for i in range(3412):
    last, first = rnd.choice(lasts), rnd.choice(firsts)
    middle = rnd.choice(["", "", "Lee", "Quincy", "Marie"])
    address = "%d %s" % (rnd.randint(1, 9999), rnd.choice(streets))
    city, state, zip3 = rnd.choice(places)
    zipcode = "%s%02d" % (zip3, rnd.randint(0, 99))
    phone = "%03d-555-%04d" % (rnd.randint(200, 999), rnd.randint(0, 9999))
    year, month, day = rnd.randint(1920, 2005), rnd.randint(1, 12), rnd.randint(1, 28)
    birthday = "%02d/%02d/%04d" % (month, day, year)
    note = rnd.choice(notes)
    categories = rnd.getrandbits(8) & rnd.getrandbits(8)
    data += block([last, first, middle, address, city, state, zipcode, phone, birthday, note], categories)
    book += ["[%d]" % i, "name=" + " ".join(p for p in (first, middle, last) if p),
             "address=" + address, "city=" + city, "state=" + state, "zip=" + zipcode,
             "phone=" + phone, "anniversary=%04d-%02d-%02d" % (year, month, day)]
    if note:
        book.append("notes=" + note)
    groups = [names[k] for k in range(8) if categories >> k & 1]
    if groups:
        book.append("custom1=" + ",".join(groups))
    book.append("")
open(sys.argv[1], "wb").write(data)
open(sys.argv[2], "w").write("\n".join(book))
PY

# ---- A run's own figures: peak RSS and CPU time of the program alone ---------
# As /usr/bin/time measures them (the kernel's accounting of the finished
# process), to the microsecond.
cat >"$work/rusage.c" <<'C'
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
int main(int argc, char** argv) {
  if (argc < 3) return 2;
  pid_t pid = fork();
  if (pid == 0) {
    execvp(argv[2], argv + 2);
    _exit(127);
  }
  int status;
  struct rusage ru;
  if (pid < 0 || wait4(pid, &status, 0, &ru) < 0) return 1;
  FILE* out = fopen(argv[1], "w");
  if (!out) return 1;
  fprintf(out, "%ld %ld %ld %d\n", ru.ru_maxrss, ru.ru_utime.tv_sec * 1000000L + ru.ru_utime.tv_usec,
          ru.ru_stime.tv_sec * 1000000L + ru.ru_stime.tv_usec, WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  return fclose(out) != 0;
}
C
cc -O2 -o "$work/rusage" "$work/rusage.c"

wait_for() {  # text on the screen, up to a minute
  for _ in $(seq 600); do
    tm capture-pane -p 2>/dev/null | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  echo "startup.sh: did not see: $1" >&2
  tm capture-pane -p >&2 || true
  exit 1
}
wait_file() {
  for _ in $(seq 600); do
    [ -s "$1" ] && return 0
    sleep 0.1
  done
  echo "startup.sh: the program did not end" >&2
  exit 1
}

# Starts COMMAND... in a fresh 80x25 terminal, in the list's folder.
start() {
  tm kill-server >/dev/null 2>&1 || true
  tm new-session -d -x 80 -y 25 -c "$work/list" "env HOME=$work/home LANG=C.UTF-8 $*"
}

# The shared libraries the program named $1, running in the pane, has
# mapped: every file of /proc/PID/maps named as a shared object (the
# loader, the program's modules and what they load), one a line.
mapped_libraries() {
  local pids pid found=
  pids=$(tm display-message -p '#{pane_pid}')
  while [ -n "$pids" ] && [ -z "$found" ]; do
    local next=
    for pid in $pids; do
      [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = "$1" ] && { found=$pid; break; }
      next="$next $(pgrep -P "$pid" || true)"
    done
    pids=$(echo $next)
  done
  [ -n "$found" ] || { echo "startup.sh: no $1 process" >&2; exit 1; }
  awk '$6 ~ /\.so(\.[0-9.]+)?$/ { print $6 }' "/proc/$found/maps" | sort -u
}

# One start and quit of each; the figures go to the file named, and with
# a second file, the libraries mapped to that one.
run_quorbel() {
  rm -f "$1"
  start "$work/rusage" "$1" "$quorbel"
  wait_for "press any key to begin"
  tm send-keys Space
  wait_for "Records     : 3412"
  [ -z "${2:-}" ] || mapped_libraries quorbel >"$2"
  tm send-keys Escape
  wait_for "quit [y/n]?"
  tm send-keys y Enter
  wait_file "$1"
}
run_abook() {
  rm -f "$1"
  start "$work/rusage" "$1" "$abook" --datafile "$work/addressbook"
  wait_for "0/3412"
  [ -z "${2:-}" ] || mapped_libraries abook >"$2"
  # Quit without saving: abook rewrites its file on a plain quit.
  tm send-keys Q
  wait_for "Quit without saving"
  tm send-keys y
  wait_file "$1"
}

echo "startup.sh: $runs runs of each (and one not counted), in turn; $quorbel against $abook"
: >"$work/quorbel.runs"
: >"$work/abook.runs"
for i in $(seq 0 "$runs"); do
  # The libraries are read in the run not counted.
  if [ "$i" -eq 0 ]; then
    run_quorbel "$work/q.one" "$work/quorbel.libraries"
    run_abook "$work/a.one" "$work/abook.libraries"
  else
    run_quorbel "$work/q.one"
    run_abook "$work/a.one"
  fi
  if [ "$i" -gt 0 ]; then
    cat "$work/q.one" >>"$work/quorbel.runs"
    cat "$work/a.one" >>"$work/abook.runs"
  fi
done

# ---- The read and write calls of a load and a save ---------------------------
# Without a change (the load only), then with one (a category renamed, so
# that the quit saves the whole list): every call counted, and those on the
# list's own files (the list read, the new list written).
strace_run() {  # name, keys to type after the title screen
  local name=$1
  shift
  cp "$work/list/QUORBEL.DAT" "$work/list.saved"
  rm -f "$work/$name.done"
  start "strace -f -y -e trace=read,write -o $work/$name.strace $quorbel; echo done >$work/$name.done"
  wait_for "press any key to begin"
  tm send-keys Space
  wait_for "Records     : 3412"
  for k in "$@"; do
    tm send-keys "$k"
    sleep 0.2
  done
  tm send-keys Escape
  wait_for "quit [y/n]?"
  tm send-keys y Enter
  wait_file "$work/$name.done"
  cp "$work/list.saved" "$work/list/QUORBEL.DAT"
  rm -f "$work/list/QUORBEL.BAK"
}
strace_run load
strace_run save c 1 Enter Friends Enter

# ---- The report ----------------------------------------------------------------
status=0
python3 - "$work" "$runs" "$quorbel" "$abook" <<'PY' || status=1
import re, statistics, sys
work, runs, quorbel, abook = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]

def figures(name):
    rows = [list(map(int, l.split())) for l in open(f"{work}/{name}.runs") if l.strip()]
    bad = [r for r in rows if r[3] != 0]
    if bad:
        sys.exit(f"{name} ended with status {bad[0][3]}")
    rss = [r[0] / 1024 for r in rows]
    # The kernel splits a process's time between user and system by
    # sampling; only their sum is exact.
    cpu = [(r[1] + r[2]) / 1000 for r in rows]
    return {k: (statistics.median(v), min(v), max(v)) for k, v in (("rss", rss), ("cpu", cpu))}

q, a = figures("quorbel"), figures("abook")
print(f"\nStart and quit in tmux, 3,412 records, median of {runs} (min - max):")
print(f"  {'':14} {'quorbel':>24} {'abook':>24}")
for key, label, unit in (("rss", "peak RSS", "MB"), ("cpu", "CPU user+sys", "ms")):
    cell = lambda f: f"{f[key][0]:7.2f} ({f[key][1]:.2f} - {f[key][2]:.2f}) {unit}"
    print(f"  {label:14} {cell(q):>24} {cell(a):>24}")
print(f"  ratio quorbel/abook: peak RSS {q['rss'][0] / a['rss'][0]:.2f}, CPU {q['cpu'][0] / a['cpu'][0]:.2f}")
verdict = lambda ok: "yes" if ok else "NO"
bounds = (q['rss'][0] <= a['rss'][0], q['rss'][0] < 3.5, q['cpu'][0] <= a['cpu'][0])
print(f"  peak RSS at most abook's: {verdict(bounds[0])}; "
      f"under 3.5 MB: {verdict(bounds[1])}; CPU at most abook's: {verdict(bounds[2])}")

def calls(name):
    total = {"read": 0, "write": 0}
    on_list = {"read": 0, "write": 0}
    list_bytes = {"read": 0, "write": 0}
    for line in open(f"{work}/{name}.strace"):
        m = re.match(r"(?:\d+\s+)?(read|write)\((\d+)<([^>]*)>.*\)\s+=\s+(-?\d+)", line)
        if not m:
            continue
        call, path, result = m.group(1), m.group(3), int(m.group(4))
        total[call] += 1
        base = path.rsplit("/", 1)[-1]
        if base == "QUORBEL.DAT" or re.fullmatch(r"QUORBEL-\w{6}\.TM~", base):
            on_list[call] += 1
            list_bytes[call] += max(result, 0)
    return total, on_list, list_bytes

print("\nRead and write calls of a start and quit (strace):")
for name, what in (("load", "without a change (the load)"), ("save", "with a change (load and save)")):
    total, on_list, nbytes = calls(name)
    print(f"  {what}: {total['read']} reads, {total['write']} writes in all; on the list's files "
          f"{on_list['read']} reads ({nbytes['read']} bytes), {on_list['write']} writes ({nbytes['write']} bytes)")
sys.exit(0 if all(bounds) else 1)
PY

echo
echo "Shared libraries mapped by the running program (/proc/PID/maps):"
names() { xargs -r -n1 basename <"$1" | tr '\n' ' '; }
echo "  quorbel: $(wc -l <"$work/quorbel.libraries") ($(names "$work/quorbel.libraries"))"
echo "  abook:   $(wc -l <"$work/abook.libraries") ($(names "$work/abook.libraries"))"
# TLS, Kerberos, LDAP, curl, CUPS, Avahi, cairo, pango and libm: what only
# printing, drawing or syncing may bring in, and libm, which the screen
# does not need.
forbidden='/lib(gnutls|ssl|crypto|krb5|k5crypto|gssapi|ldap|lber|curl|cups|avahi|cairo|pango|m)[.-]'
if grep -E "$forbidden" "$work/quorbel.libraries"; then
  echo "  FAIL: the full-screen start maps a library it must not"
  status=1
else
  echo "  quorbel maps no TLS, Kerberos, LDAP, curl, CUPS, Avahi, cairo, pango or libm library"
fi

# ---- The load and save in process -----------------------------------------------
echo
if [ ! -x "$bench_build/quorbel_bench" ]; then
  cmake -S "$root" -B "$bench_build" -G Ninja -DBUILD_TESTING=OFF -DQUORBEL_BENCH=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$bench_build" --target quorbel_bench >/dev/null
fi
(cd "$work" && "$bench_build/quorbel_bench" --benchmark_filter='BM_(Load|Read|Save)FullList' \
  --benchmark_repetitions=5 --benchmark_report_aggregates_only=true 2>/dev/null)
[ "$status" -eq 0 ] || echo "startup.sh: a figure missed its bound" >&2
exit $status
