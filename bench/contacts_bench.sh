#!/usr/bin/env bash
# Contacts in and out, side by side with abook, each direction against
# abook's same direction: the CPU time (user + system) of importing a
# 3,412-contact vCard 3.0 file (about 900 KB) into an empty list against
#   abook --convert --informat vcard --outformat abook
# on the same file, and of exporting that list as vCards against
#   abook --convert --informat abook --outformat vcard
# on abook's own file of the same contacts (made by abook from the same
# vCards). Each Quorbel figure should be at most half of abook's.
#
#   [RUNS=N] bench/contacts_bench.sh [path/to/quorbel]    (default: build/quorbel)
#
# N rounds (40 if not given) of each pair in turn, each run of its own
# measured by the kernel (user + system of the finished process); printed
# are the medians and, round by round, the ratio to abook. Needs abook
# (scripts/deps.sh bench). Not run by the tests.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
quorbel=$(realpath "${1:-$here/build/quorbel}")
for tool in abook python3; do
  command -v "$tool" >/dev/null || { echo "contacts_bench: $tool is not installed (scripts/deps.sh bench)" >&2; exit 1; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/quorbel-contacts-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/list" "$work/empty"

python3 "$here/bench/phone_cards.py" "$work/contacts.vcf"
echo "contacts.vcf: $(wc -c < "$work/contacts.vcf") bytes, $(grep -c '^BEGIN:VCARD' "$work/contacts.vcf") cards"

# One list to export, made by the import itself, and abook's own file of
# the same cards, made by abook.
"$quorbel" -C "$work/list" import "$work/contacts.vcf" 2>/dev/null
abook --convert --informat vcard --outformat abook --infile "$work/contacts.vcf" --outfile "$work/addressbook"
echo "abook's file: $(grep -c '^name=' "$work/addressbook") contacts"

# Each pair in turn, round by round, so that a drift in the machine's speed
# weighs on both alike; each import starts from an empty folder (the list
# and every companion removed).
echo
echo "Import (vCard in):"
python3 "$here/bench/turns.py" --runs "${RUNS:-40}" \
  $(for f in DAT BAK IDX IBK CRD CBK; do printf -- '--reset %s ' "$work/empty/QUORBEL.$f"; done) \
  --against "abook import" \
  "quorbel import=$quorbel -C $work/empty import $work/contacts.vcf" \
  "abook import=abook --convert --informat vcard --outformat abook --infile $work/contacts.vcf"
echo
echo "Export (vCard out):"
python3 "$here/bench/turns.py" --runs "${RUNS:-40}" --against "abook export" \
  "quorbel export=$quorbel -C $work/list export" \
  "abook export=abook --convert --informat abook --outformat vcard --infile $work/addressbook"
