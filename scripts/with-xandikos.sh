#!/usr/bin/env bash
# Runs a command with a private Xandikos CardDAV server for the transport
# tests, then stops the server and passes the command's exit status through.
#
# The server serves a temporary folder, on 127.0.0.1 on a free port, plain
# HTTP. Xandikos has no login of its own (it leaves that to a proxy in front
# of it); --defaults gives it its principal /user/ with an address book. The
# command sees
#   QUORBEL_TEST_XANDIKOS_URL   http://127.0.0.1:PORT/
# When Xandikos is not installed the command runs without it and the
# Xandikos tests skip; a server that is installed and does not start is an
# error.
set -u

if [ $# -eq 0 ]; then
  echo "usage: $0 command [argument...]" >&2
  exit 2
fi

python=/usr/bin/python3
[ -x "$python" ] || python=$(command -v python3 || true)
xandikos=$(command -v xandikos || true)
if [ -z "$xandikos" ] || [ -z "$python" ]; then
  echo "with-xandikos: xandikos is not installed; the Xandikos tests will skip" \
       "(scripts/deps.sh test installs it)" >&2
  exec "$@"
fi

dir=$(mktemp -d "${TMPDIR:-/tmp}/quorbel-xandikos.XXXXXX") || exit 1

free_port() {
  "$python" -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

answers() {
  "$python" - "$1" <<'PY' 2>/dev/null
import http.client, sys
c = http.client.HTTPConnection("127.0.0.1", int(sys.argv[1]), timeout=1)
c.request("OPTIONS", "/")
c.getresponse()
PY
}

stop_server() {
  if [ -n "${server_pid:-}" ] && kill -0 "$server_pid" 2>/dev/null; then
    kill "$server_pid" 2>/dev/null
    for _ in $(seq 50); do kill -0 "$server_pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$server_pid" 2>/dev/null
    wait "$server_pid" 2>/dev/null
  fi
  server_pid=
}
trap 'stop_server; rm -rf "$dir"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

answered=no
for _ in 1 2 3; do
  port=$(free_port) || break
  "$xandikos" -d "$dir/store" --defaults -l 127.0.0.1 -p "$port" </dev/null >"$dir/xandikos.log" 2>&1 &
  server_pid=$!
  for _ in $(seq 100); do
    if ! kill -0 "$server_pid" 2>/dev/null; then break; fi
    if answers "$port"; then answered=yes; break; fi
    sleep 0.1
  done
  [ "$answered" = yes ] && break
  stop_server
done

if [ "$answered" != yes ]; then
  echo "with-xandikos: the private Xandikos server did not start:" >&2
  tail -n 30 "$dir/xandikos.log" >&2
  exit 1
fi

export QUORBEL_TEST_XANDIKOS_URL="http://127.0.0.1:$port/"
"$@"
status=$?
exit "$status"
