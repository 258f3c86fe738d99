# What scripts/with-radicale.sh and scripts/with-xandikos.sh share, sourced
# by both once they have made their folder $dir and found $python: a free
# port asked of the kernel, a wait until the server answers HTTP there, and
# a stop by its pid that waits for it to go, on every way out.
#
#   start_server NAME LOG   calls launch PORT (which starts the server in
#                           the background and sets server_pid) on up to
#                           three free ports until one answers; sets
#                           $port, or says why on standard error and exits 1

# A free port, asked of the kernel; should another program take it before
# the server does, the start fails and is tried again on another.
free_port() {
  "$python" -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# Answers 0 once anything answers HTTP at the address.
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

start_server() {
  local name=$1 log=$2 answered=no
  for _ in 1 2 3; do
    port=$(free_port) || break
    launch "$port"
    for _ in $(seq 100); do
      if ! kill -0 "$server_pid" 2>/dev/null; then break; fi
      if answers "$port"; then answered=yes; break; fi
      sleep 0.1
    done
    [ "$answered" = yes ] && return 0
    stop_server
  done
  echo "with-$name: the private server did not start:" >&2
  tail -n 30 "$log" >&2
  exit 1
}
