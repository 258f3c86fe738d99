# A phone's card through the full-screen program: imported, its city changed
# with U, exported. vobject reads the export: every property the phone wrote
# comes back value for value, apart from the city.
. "$(dirname "$0")/lib.sh"
FIXTURE=$(cd "$(dirname "$0")/../contacts/fixtures" && pwd)/phone_card.vcf
/usr/bin/python3 -c "import vobject" 2>/dev/null || { echo "SKIP: python3-vobject is not installed"; exit 77; }

"$QUORBEL" -C "$WORK" import "$FIXTURE" 2>"$WORK/import.err" || { cat "$WORK/import.err"; echo "FAIL: import"; exit 1; }

start_quorbel
begin
wait_for "Records     : 0001"
wait_for "Winchester"
type_keys u
wait_for "Last Name>"
type_keys Enter Enter Enter Enter
wait_for "City>"
type_keys A l r e s f o r d Enter
for _ in $(seq 6); do type_keys Enter; done
wait_for "Commands: "
type_keys Escape y Enter
wait_for "EXIT=0"

"$QUORBEL" -C "$WORK" export -o "$WORK/out.vcf" 2>"$WORK/export.err" || { cat "$WORK/export.err"; echo "FAIL: export"; exit 1; }

/usr/bin/python3 - "$FIXTURE" "$WORK/out.vcf" <<'PY' || fail "the export is not the phone's card with the new city"
import sys, vobject

def props(path):
    card = vobject.readOne(open(path, encoding="utf-8").read())
    out = {}
    for child in card.getChildren():
        if child.name in ("VERSION",) or child.name.startswith("X-QUORBEL"):
            continue
        value = child.value
        if child.name == "ADR":
            value = (value.street, value.city, value.region, value.code, value.country)
        elif child.name == "N":
            value = (value.family, value.given)
        elif child.name == "ORG":
            value = tuple(value)
        out.setdefault((child.group, child.name), []).append(repr(value))
    return out

before, after = props(sys.argv[1]), props(sys.argv[2])
adr = ("item2", "ADR")
want = dict(before)
want[adr] = [repr(("10 Long Road", "Alresford", "Hampshire", "SO21 6UH", "United Kingdom"))]
if after != want:
    for key in sorted(set(want) | set(after), key=str):
        if want.get(key) != after.get(key):
            print("differs:", key, "\n  wanted", want.get(key), "\n  got   ", after.get(key))
    sys.exit(1)
PY
pass
