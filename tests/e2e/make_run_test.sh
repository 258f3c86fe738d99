# `make run` in a real terminal: the list goes to $XDG_DATA_HOME/quorbel,
# to ~/.local/share/quorbel without it, or to LIST=DIR; a folder it makes
# is 0700, one that holds a list keeps its mode; the program runs in that
# folder (holds its lock there) and reads the list there; and nothing of the run is left in the
# checkout (git status, ignored files counted, is as before). Each run
# goes past the title screen and quits.
. "$(dirname "$0")/lib.sh"

source_dir=$(cd "$(dirname "$0")/../.." && pwd)
command -v make >/dev/null || { echo "SKIP: make is not installed"; exit 77; }
git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1 ||
  { echo "SKIP: the source is not a git checkout"; exit 77; }
# The build folder of the program under test, as `make run BUILD=...` takes
# it: relative to the checkout, where the Makefile starts ./$(BUILD)/quorbel.
build=$(realpath --relative-to="$source_dir" "$(dirname "$QUORBEL")")
checkout_state() { git -C "$source_dir" status --porcelain --ignored; }
before=$(checkout_state)

# A list of one record, Able, Ann.
make_list() {
  mkdir -p "$1"
  python3 - "$1/QUORBEL.DAT" <<'PY'
import sys
widths = [20, 20, 20, 40, 20, 2, 5, 13, 10, 40]
fields = [b"Able", b"Ann", b"", b"1 Main Street", b"Springfield", b"IL", b"62701"]
record = b"".join(v.ljust(w, b"\0") for v, w in zip(fields + [b""] * 10, widths)) + bytes([1, 0])
header = bytes([1, 0, 15, 3]) + (1988).to_bytes(2, "little") + bytes([5, 14, 0xC0, 0])
open(sys.argv[1], "wb").write(header.ljust(192, b"\0") + record)
PY
}

# The files the quorbel process under the pane holds open (the list's
# lock among them), however many shells and makes stand between.
program_files() {
  local pids pid next
  pids=$(tm display-message -p '#{pane_pid}')
  while [ -n "$pids" ]; do
    next=
    for pid in $pids; do
      if [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = quorbel ]; then
        for fd in "/proc/$pid/fd/"*; do readlink "$fd"; done
        return
      fi
      next="$next $(pgrep -P "$pid")"
    done
    pids=$(echo $next)
  done
}

# run_case NAME FOLDER MODE RECORDS ENV... [-- MAKE-ARGUMENTS...]: make run
# with that environment and those arguments; the program is to work in
# FOLDER, show RECORDS records, and leave FOLDER with MODE.
run_case() {
  local name=$1 folder=$2 mode=$3 records=$4
  shift 4
  local envs=() args=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do envs+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  args=("$@")
  new_tmux
  tm new-session -d -x 80 -y 25 -c "$WORK" \
    "env -u XDG_DATA_HOME -u MAKEFLAGS -u MAKELEVEL LANG=C.UTF-8 LC_ALL=C.UTF-8 ${envs[*]} make -s -C '$source_dir' run BUILD='$build' ${args[*]}; echo EXIT=\$?; exec sleep 600"
  wait_for "press any key to begin"
  type_keys Space
  wait_for "Records     : $records"
  local files
  files=$(program_files)
  awk -v f="$folder" '$0 == f || index($0, f "/") == 1 { found = 1 } END { exit !found }' <<<"$files" ||
    fail "$name: the program holds nothing in [$folder] open: $(echo $files)"
  type_keys Escape
  wait_for "quit [y/n]?"
  type_keys y Enter
  wait_for "EXIT=0"
  [ "$(stat -c %a "$folder")" = "$mode" ] || fail "$name: $folder has mode $(stat -c %a "$folder"), not $mode"
  [ "$(checkout_state)" = "$before" ] ||
    fail "$name: the checkout changed: $(diff <(echo "$before") <(checkout_state) | tr '\n' ' ')"
}

# XDG_DATA_HOME set, the folder not there yet: made 0700, an empty list.
run_case "XDG_DATA_HOME" "$WORK/data/quorbel" 700 0000 "HOME=$WORK/home" "XDG_DATA_HOME=$WORK/data"
# No XDG_DATA_HOME: under the home folder.
run_case "HOME" "$WORK/home2/.local/share/quorbel" 700 0000 "HOME=$WORK/home2"
# LIST=DIR holding a list, open to others: the list is read, the mode kept.
make_list "$WORK/mine"
chmod 755 "$WORK/mine"
run_case "LIST=DIR" "$WORK/mine" 755 0001 "HOME=$WORK/home3" "XDG_DATA_HOME=$WORK/data3" -- "LIST=$WORK/mine"
[ ! -e "$WORK/data3/quorbel" ] || fail "LIST=DIR: make run made $WORK/data3/quorbel too"
pass
