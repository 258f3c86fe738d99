#!/usr/bin/env bash
# Installs the Debian packages that one use of the project needs, only those
# that are missing. As a user who is not root it prints the command instead.
#
#   scripts/deps.sh program   what `make run` and `make install` build with
#   scripts/deps.sh test      the program's, and what `make test` runs
#   scripts/deps.sh bench     the tests', and the peers the benchmarks run
#   scripts/deps.sh deb       what `make deb` builds the package with
set -eu
program=(cmake ninja-build g++ make pkg-config libncurses-dev libcups2-dev
         libcli11-dev libpugixml-dev libcairo2-dev libpango1.0-dev
         libfontconfig-dev fonts-dejavu-core libcurl4-openssl-dev)
test=(libgtest-dev tmux abook cups-daemon cups-client cups-filters procps python3
      python3-vobject poppler-utils mandoc util-linux glabels-data
      radicale xandikos apache2-utils python3-passlib vdirsyncer khard openssl acl)
bench=(libbenchmark-dev glabels valgrind strace time)
deb=(build-essential debhelper dpkg-dev fakeroot lintian man-db desktop-file-utils)
case "${1:-program}" in
  program) packages=("${program[@]}") ;;
  test) packages=("${program[@]}" "${test[@]}") ;;
  bench) packages=("${program[@]}" "${test[@]}" "${bench[@]}") ;;
  deb) packages=("${program[@]}" "${deb[@]}") ;;
  *) echo "usage: scripts/deps.sh program|test|bench|deb" >&2; exit 2 ;;
esac
missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
line="apt-get install -y --no-install-recommends ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
  echo "Quorbel needs these Debian packages: ${missing[*]}" >&2
  echo "Install them as root with:  sudo apt-get update && sudo $line" >&2
  exit 1
fi
echo "Installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
