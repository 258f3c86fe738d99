#!/usr/bin/env bash
# Installs the Debian packages Quorbel needs to build and test, only those
# that are missing. As a user who is not root it names the command instead.
set -eu
packages=(cmake ninja-build g++ make pkg-config libncurses-dev libcups2-dev
          libgtest-dev libgmock-dev libbenchmark-dev tmux cups-daemon cups-client)
missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
line="apt-get install -y ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
  echo "Quorbel needs these Debian packages: ${missing[*]}" >&2
  echo "Install them as root with:  sudo apt-get update && sudo $line" >&2
  exit 1
fi
echo "Installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
