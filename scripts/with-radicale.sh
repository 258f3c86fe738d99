#!/usr/bin/env bash
# Runs a command with a private Radicale CardDAV server for the transport
# tests, then stops the server and passes the command's exit status through.
#
# The server lives in a temporary folder: its configuration, an htpasswd
# file with one user and the storage, which holds that user's address book
# "contacts" from the start (as a server that has been used would). It
# listens on 127.0.0.1 on a free port, speaks plain HTTP, and asks for a
# login (Basic, against an apr1 MD5 hash). The command sees
#   QUORBEL_TEST_RADICALE_URL        http://127.0.0.1:PORT/
#   QUORBEL_TEST_RADICALE_USER       ann
#   QUORBEL_TEST_RADICALE_PASSWORD   her password
# When Radicale (or htpasswd, or the passlib it checks hashes with) is not
# installed the command runs without it and the Radicale tests skip; a
# server that is installed and does not start is an error.
set -u

if [ $# -eq 0 ]; then
  echo "usage: $0 command [argument...]" >&2
  exit 2
fi

# Debian's own python3 is the one that has Radicale's modules, whatever
# python3 comes first in PATH.
python=/usr/bin/python3
[ -x "$python" ] || python=$(command -v python3 || true)
radicale=$(command -v radicale || true)
if [ -z "$radicale" ] || [ -z "$python" ] || ! command -v htpasswd >/dev/null ||
   ! "$python" -c 'import radicale, passlib' 2>/dev/null; then
  echo "with-radicale: radicale, htpasswd (apache2-utils) or python3-passlib is not installed;" \
       "the Radicale tests will skip (scripts/deps.sh test installs them)" >&2
  exec "$@"
fi

dir=$(mktemp -d "${TMPDIR:-/tmp}/quorbel-radicale.XXXXXX") || exit 1
user=ann
password="quorbel-$(od -An -N6 -tx1 /dev/urandom | tr -d ' \n')"
htpasswd -bcm "$dir/users" "$user" "$password" 2>/dev/null || { rm -rf "$dir"; exit 1; }
# An address book as Radicale itself stores one: a folder with its
# properties beside the cards.
book="$dir/storage/collection-root/$user/contacts"
mkdir -p "$book"
printf '{"D:displayname": "Contacts", "tag": "VADDRESSBOOK"}' >"$book/.Radicale.props"

. "$(dirname "$0")/dav-server.sh"

launch() {
  cat >"$dir/config" <<CONF
[server]
hosts = 127.0.0.1:$1
[auth]
type = htpasswd
htpasswd_filename = $dir/users
htpasswd_encryption = md5
delay = 0
[rights]
type = owner_only
[storage]
filesystem_folder = $dir/storage
[web]
type = none
[logging]
level = warning
mask_passwords = True
CONF
  "$radicale" -C "$dir/config" </dev/null >"$dir/radicale.log" 2>&1 &
  server_pid=$!
}
start_server radicale "$dir/radicale.log"

export QUORBEL_TEST_RADICALE_URL="http://127.0.0.1:$port/"
export QUORBEL_TEST_RADICALE_USER="$user"
export QUORBEL_TEST_RADICALE_PASSWORD="$password"
"$@"
status=$?
exit "$status"
