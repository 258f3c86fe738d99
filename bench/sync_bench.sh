#!/usr/bin/env bash
# quorbel sync beside vdirsyncer on one Radicale book of 3,412 cards on
# loopback (bench/sync_bench.py says what is measured), with a private
# Radicale started by scripts/with-radicale.sh. Needs Radicale, vdirsyncer,
# tmux and python3-vobject (scripts/deps.sh bench). Not run by the tests.
#
#   [ROUNDS=N] bench/sync_bench.sh [path/to/quorbel]   (default: build/quorbel, 5 rounds)
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
quorbel=$(realpath "${1:-$here/build/quorbel}")
for tool in radicale vdirsyncer tmux; do
  command -v "$tool" >/dev/null || { echo "sync_bench: $tool is not installed (scripts/deps.sh bench)" >&2; exit 1; }
done
exec "$here/scripts/with-radicale.sh" /usr/bin/python3 "$here/bench/sync_bench.py" "$quorbel" "${ROUNDS:-5}"
