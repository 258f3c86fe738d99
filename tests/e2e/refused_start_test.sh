# A start that cannot run says why and fails: no terminal, no TERM, a
# terminal type terminfo does not know, one that cannot move the cursor.
. "$(dirname "$0")/lib.sh"

check() {
  local what=$1 cause=$2
  shift 2
  local out status
  out=$("$@" 2>&1)
  status=$?
  [ "$status" = 1 ] || { echo "FAIL: $what: exit status $status"; exit 1; }
  printf '%s\n' "$out" | grep -qF "Quorbel needs a terminal to run in." || { echo "FAIL: $what: $out"; exit 1; }
  printf '%s\n' "$out" | grep -qF "$cause" || { echo "FAIL: $what: no cause in: $out"; exit 1; }
}

cd "$WORK"
check "input from a file" "standard input is not a terminal" "$QUORBEL" </dev/null

# The other causes in a real terminal: the output is the pane.
run_in_pane() {
  new_tmux
  tm new-session -d -x 80 -y 25 -c "$WORK" \
    "$*; echo \"EXIT=\$?\"; exec sleep 600"
}
for t in "unset:env -u TERM:TERM is not set" \
         "unknown:env TERM=no-such-terminal:unknown terminal type 'no-such-terminal'" \
         "dumb:env TERM=dumb:cannot move the cursor"; do
  IFS=: read -r what prefix cause <<<"$t"
  run_in_pane "$prefix '$QUORBEL'"
  wait_for "EXIT="
  screen | grep -qF "EXIT=1" || fail "$what: exit status"
  screen | grep -qF "$cause" || fail "$what: no cause"
done
[ -e "$WORK/QUORBEL.DAT" ] && fail "a refused start wrote a list"
[ -e "$WORK/QUORBEL.LCK" ] && fail "a refused start made a lock"
pass
