#!/usr/bin/env bash
# Runs a command with a private CUPS server for the printing tests, then
# stops the server and passes the command's exit status through.
#
# The server lives in a temporary folder: its own configuration, a unix
# socket, logs, spool, and a ServerBin holding a backend of its own whose
# queues write each job's bytes to a file. The command sees
#   CUPS_SERVER             the socket, so libcups and lpadmin talk to this server
#   QUORBEL_TEST_CUPS_DIR   the folder: backend URI "quorbeltest:$QUORBEL_TEST_CUPS_DIR/out/NAME"
#                           makes a queue that writes job N to out/NAME/job-N
# As root the server runs its jobs as lp (cupsd will not run them as root);
# as another user, as that user. When no server can be started (cupsd or the
# client programs missing, or cupsd refusing to run for a user who is not
# root) the command runs without them and the CUPS tests skip; as root with
# CUPS installed, a server that does not start is an error.
set -u

if [ $# -eq 0 ]; then
  echo "usage: $0 command [argument...]" >&2
  exit 2
fi

# cupsd, lpadmin, cupsdisable and cupsreject live in /usr/sbin, which a
# user who is not root often lacks in PATH.
export PATH="$PATH:/usr/sbin:/sbin"
cupsd=$(command -v cupsd || true)
if [ -z "$cupsd" ] || ! command -v lpstat >/dev/null || ! command -v lpadmin >/dev/null; then
  echo "with-cups: cupsd, lpstat or lpadmin is not installed; the CUPS tests will skip" \
       "(scripts/deps.sh installs cups-daemon and cups-client)" >&2
  exec "$@"
fi

# In /tmp whatever TMPDIR says: a unix socket's path must stay short.
dir=$(mktemp -d /tmp/quorbel-cups.XXXXXX) || exit 1
chmod 755 "$dir"
if [ "$(id -u)" -eq 0 ]; then
  run_user=lp
  run_group=lp
else
  run_user=$(id -un)
  run_group=$(id -gn)
fi
mkdir -p "$dir"/{etc,bin/backend,bin/filter,bin/daemon,log,spool/tmp,cache,state,out}
chmod 755 "$dir"/{etc,bin,bin/backend,bin/filter,bin/daemon,log,cache,state}
chmod 1777 "$dir/out"
chmod 710 "$dir/spool"
chmod 1770 "$dir/spool/tmp"
if [ "$(id -u)" -eq 0 ]; then chgrp "$run_group" "$dir/spool" "$dir/spool/tmp" "$dir/cache"; fi
# The job launcher cupsd starts every backend through, and the system's
# filters, which a queue with a driver runs its jobs through (texttopdf).
for helper in /usr/lib/cups/daemon/*; do ln -s "$helper" "$dir/bin/daemon/"; done
for filter in /usr/lib/cups/filter/*; do [ -e "$filter" ] && ln -s "$filter" "$dir/bin/filter/"; done

cat >"$dir/bin/backend/quorbeltest" <<'BACKEND'
#!/bin/sh
# A printer that is a folder: job N's bytes go to FOLDER/job-N, written
# under another name first so a reader never sees half a job.
if [ $# -eq 0 ]; then
  echo 'direct quorbeltest "Unknown" "Quorbel test printer"'
  exit 0
fi
umask 022
out=${DEVICE_URI#quorbeltest:}
if [ $# -ge 6 ]; then cat "$6"; else cat; fi >"$out/.job-$1" || exit 1
mv "$out/.job-$1" "$out/job-$1"
BACKEND
chmod 755 "$dir/bin/backend/quorbeltest"

socket="$dir/cups.sock"
cat >"$dir/etc/cupsd.conf" <<CONF
Listen $socket
LogLevel debug
MaxLogSize 0
Browsing No
WebInterface No
DefaultAuthType None
DefaultEncryption Never
JobRetryLimit 0
PreserveJobHistory No
PreserveJobFiles No
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order allow,deny
    Allow all
  </Limit>
</Policy>
CONF
cat >"$dir/etc/cups-files.conf" <<CONF
User $run_user
Group $run_group
SystemGroup root $(id -gn)
ServerRoot $dir/etc
ServerBin $dir/bin
DataDir /usr/share/cups
RequestRoot $dir/spool
TempDir $dir/spool/tmp
CacheDir $dir/cache
StateDir $dir/state
AccessLog $dir/log/access_log
ErrorLog $dir/log/error_log
PageLog $dir/log/page_log
FileDevice No
CONF

stop_server() {
  if [ -n "${cupsd_pid:-}" ] && kill -0 "$cupsd_pid" 2>/dev/null; then
    kill "$cupsd_pid" 2>/dev/null
    for _ in $(seq 50); do kill -0 "$cupsd_pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$cupsd_pid" 2>/dev/null
    wait "$cupsd_pid" 2>/dev/null
  fi
  rm -rf "$dir"
}
trap stop_server EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

"$cupsd" -f -c "$dir/etc/cupsd.conf" -s "$dir/etc/cups-files.conf" </dev/null >"$dir/log/cupsd.out" 2>&1 &
cupsd_pid=$!

answered=no
for _ in $(seq 100); do
  if ! kill -0 "$cupsd_pid" 2>/dev/null; then break; fi
  if [ "$(LC_ALL=C CUPS_SERVER="$socket" lpstat -r 2>/dev/null)" = "scheduler is running" ]; then answered=yes; break; fi
  sleep 0.1
done

if [ "$answered" != yes ]; then
  echo "with-cups: the private CUPS server did not start:" >&2
  cat "$dir/log/cupsd.out" "$dir/log/error_log" 2>/dev/null | tail -n 30 >&2
  if [ "$(id -u)" -eq 0 ]; then exit 1; fi
  echo "with-cups: not root; the CUPS tests will skip" >&2
  stop_server
  trap - EXIT
  exec "$@"
fi

export CUPS_SERVER="$socket"
export QUORBEL_TEST_CUPS_DIR="$dir"
"$@"
status=$?
exit "$status"
