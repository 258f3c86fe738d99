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

. "$(dirname "$0")/dav-server.sh"

launch() {
  "$xandikos" -d "$dir/store" --defaults -l 127.0.0.1 -p "$1" </dev/null >"$dir/xandikos.log" 2>&1 &
  server_pid=$!
}
start_server xandikos "$dir/xandikos.log"

export QUORBEL_TEST_XANDIKOS_URL="http://127.0.0.1:$port/"
"$@"
status=$?
exit "$status"
