# Shared by the end-to-end tests: runs the real binary in a real terminal
# (a private tmux server, 80x25) in a fresh folder, types and reads the screen.
# Source it with the path to quorbel as $1.
set -u
QUORBEL=$(realpath "${1:?usage: $0 path/to/quorbel}")
E2E_NAME=$(basename "$0" .sh)
E2E_SOCKET="quorbel-$$-$E2E_NAME"
WORK=$(mktemp -d "/tmp/quorbel-e2e-XXXXXX")
chmod 755 "$WORK"

E2E_SOCKETS=$E2E_SOCKET

tm() { TERM=${TERM:-xterm} tmux -L "$E2E_SOCKET" "$@"; }
e2e_cleanup() {
  for s in $E2E_SOCKETS; do TERM=${TERM:-xterm} tmux -L "$s" kill-server >/dev/null 2>&1; done
  rm -rf "$WORK" "$WORK.program"
}

# Ends the tmux server and goes on with a new one on a socket of its own
# (a server that is still going away refuses a new session on its socket).
new_tmux() {
  tm kill-server >/dev/null 2>&1
  E2E_SOCKET="$E2E_SOCKET-x"
  E2E_SOCKETS="$E2E_SOCKETS $E2E_SOCKET"
}
trap e2e_cleanup EXIT

command -v tmux >/dev/null || { echo "tmux is not installed"; exit 1; }

# Starts the program in $WORK. When it ends, the pane shows its exit status
# and the terminal's settings, then waits.
start_quorbel() {
  tm new-session -d -x 80 -y 25 -c "$WORK" \
    "env LANG=C.UTF-8 LC_ALL=C.UTF-8 $* '$QUORBEL'; echo \"EXIT=\$?\"; stty -a | tr '\n' ' '; echo; exec sleep 600"
  tm set-option -g remain-on-exit on >/dev/null
}

# A copy of the program and its modules in a folder that every user can
# enter, for a run as another user: the build folder may lie under one that
# only its owner can (a clone in /root). Gives the copy's path.
program_for_others() {
  mkdir -p "$WORK.program"
  chmod 755 "$WORK.program"
  cp "$QUORBEL" "$(dirname "$QUORBEL")"/quorbel-*.so "$WORK.program/"
  echo "$WORK.program/quorbel"
}

screen() { tm capture-pane -p "$@"; }

fail() {
  echo "FAIL: $*"
  echo "---- screen ----"
  screen
  exit 1
}

# Waits for text to appear on the screen: up to a minute, so that a busy
# machine (the sanitizer build, many tests at once) cannot fail a test.
wait_for() {
  local text=$1
  for _ in $(seq 600); do
    screen | grep -qF -- "$text" && return 0
    sleep 0.1
  done
  fail "did not see: $text"
}

# Types keys one send-keys at a time, with a pause, so that an ESC is never
# taken for the start of a longer key.
type_keys() {
  for k in "$@"; do
    tm send-keys -- "$k"
    sleep 0.15
  done
}

# Line r (1-based) of the screen.
line() { screen | sed -n "${1}p"; }

expect_line() {
  local n=$1 want=$2 got
  got=$(line "$n")
  [ "$got" = "$want" ] || fail "line $n: wanted [$want], got [$got]"
}

# Past the title screen to the command loop.
begin() {
  wait_for "press any key to begin"
  type_keys Space
  wait_for "Commands: "
}

# Types a new record with the last name $1 and Enter at every other question.
enter_record() {
  local keys=(i)
  for ((k = 0; k < ${#1}; ++k)); do keys+=("${1:k:1}"); done
  type_keys "${keys[@]}" Enter
  for _ in $(seq 10); do type_keys Enter; done
}

# The process id of the program running in the pane.
quorbel_pid() {
  local shell_pid pid
  shell_pid=$(tm display-message -p '#{pane_pid}')
  for pid in $(pgrep -P "$shell_pid"); do
    [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = quorbel ] && { echo "$pid"; return; }
  done
}

# Sends signal $1 to the program running in the pane.
signal_quorbel() {
  local pid
  pid=$(quorbel_pid)
  [ -n "$pid" ] || fail "no quorbel process (to send SIG$1)"
  kill -s "$1" "$pid"
}

pass() { echo "PASS: $E2E_NAME"; exit 0; }
