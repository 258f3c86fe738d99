# The real binary in a real terminal with a data file: the list is loaded,
# > and < step through it and wrap, v calls up a record, the help opens and
# closes, and record bytes that could never be typed (control bytes, ESC,
# bytes of 128 and more) show as code page 437 glyphs without touching the
# terminal.
. "$(dirname "$0")/lib.sh"

# The data file, built from field values.
python3 - "$WORK/QUORBEL.DAT" <<'PY'
import sys
WIDTHS = [20, 20, 20, 40, 20, 2, 5, 13, 10, 40]
def record(fields, categories=0):
    out = b""
    for value, width in zip(fields + [b""] * (10 - len(fields)), WIDTHS):
        out += value[:width].ljust(width, b"\0")
    return out + bytes([categories, 0])
def header(count, names):
    h = bytes([count & 0xFF, count >> 8, 15, 3]) + (1988).to_bytes(2, "little") + bytes([5, 14, 0xC0, 0])
    for n in names + [b""] * (8 - len(names)):
        h += n[:10].ljust(10, b"\0")
    return h.ljust(192, b"\0")
records = [
    record([b"Able", b"Ann", b"", b"1 Main Street", b"Springfield", b"IL", b"62701"], 0x01),
    record([b"Baker", b"Bob", b"", b"\x1b[2J\x1b[31mBoom", b"", b"", b"", b"\x07\x07\x07",
            b"", b"\x01\x07\x0a\x0d\x1b\x7f\x80\x9b\xe9end"], 0x80),
    record([b"Carter", b"Cy"]),
]
with open(sys.argv[1], "wb") as f:
    f.write(header(len(records), [b"Family", b"", b"", b"", b"", b"", b"", b"Odd\x1b\x9bName"]) + b"".join(records))
PY
cp "$WORK/QUORBEL.DAT" "$WORK/original"

start_quorbel
wait_for "press any key to begin"
type_keys Space
wait_for "Records     : 0003"
# A start maps what the screen needs and no more: no libm, and none of the
# printing, drawing or network libraries (the sanitizers' runtime brings
# libm with it, so there only the others count).
pid=$(quorbel_pid)
[ -n "$pid" ] || fail "no quorbel process"
mapped=$(awk '$6 ~ /^\// { print $6 }' "/proc/$pid/maps" | sort -u)
unwanted="libcups libgnutls libssl libcrypto libkrb5 libgssapi libldap libcurl libcairo libpango"
grep -q '/libasan' <<<"$mapped" || unwanted="libm $unwanted"
for lib in $unwanted; do
  ! grep -q "/$lib[.-]" <<<"$mapped" || fail "a start maps $lib: $(grep "/$lib[.-]" <<<"$mapped" | tr '\n' ' ')"
done
screen | grep -qF "Last Update : <03/15/1988 - 14:05>" || fail "last update stamp"
screen | grep -qF "[ Record: 1 ]" || fail "record 1 first"
screen | grep -qF "Name   : Able, Ann " || fail "record 1 name"
screen | grep -qF "Springfield, IL  62701" || fail "record 1 city line"

# Every row of the screen is 80 cells wide or less and the frames stand where
# they belong: nothing moved the cursor or scrolled the terminal.
check_layout() {
  [ "$(screen | wc -l)" -eq 25 ] || fail "screen has $(screen | wc -l) rows"
  line 1 | grep -q "^┌─\[ Memory \]────────┐   ┌─\[ Quorbel by TELVO Ver 1.0 \]" || fail "top row moved"
  for n in 11 12 13 14 15 16 17; do
    local l
    l=$(line "$n")
    [ "$(printf '%s' "$l" | python3 -c 'import sys; print(len(sys.stdin.read()))')" -ge 76 ] || fail "row $n is short: [$l]"
    [ "${l:75:1}" = "│" ] || fail "right edge of row $n: [$l]"
    [ "${l:24:1}" = "│" ] || fail "left edge of row $n: [$l]"
  done
}
check_layout

type_keys '>'
wait_for "[ Record: 2 ]"
screen | grep -qF "Address: ←[2J←[31mBoom" || fail "ESC bytes in the address"
screen | grep -qF "Phone  : •••" || fail "bell bytes in the phone number"
screen | grep -qF "Notes  : ☺•◙♪←⌂Ç¢Θend" || fail "control and high bytes in the notes"
screen | grep -qF " 8 - Odd←¢Name" || fail "category name with odd bytes"
check_layout
# The escape sequences in the address reached the terminal as glyphs, not as
# orders: the screen was not cleared, and the address is in the record
# panel's yellow up to its last letter.
screen | grep -qF "[ Memory ]" || fail "the screen was cleared"
screen -e | sed -n 13p | grep -qF $'\e[93m←[2J←[31mBoom\e[' || fail "the address changed colour"

type_keys '>'
wait_for "[ Record: 3 ]"
screen | grep -qF "Name   : Carter, Cy " || fail "record 3"
type_keys '>'
wait_for "[ Record: 1 ]"
type_keys '<'
wait_for "[ Record: 3 ]"
type_keys '<'
wait_for "[ Record: 2 ]"
check_layout

type_keys v 1 Enter
wait_for "[ Record: 1 ]"
type_keys v 9 Enter
wait_for "Record Number Out Of Range"
screen | grep -qF "[ Record: 1 ]" || fail "out of range changed the record"

# The help, two pages of it, then ESC: the main screen is back.
screen > "$WORK/before-help"
type_keys h
wait_for "[ Help ]"
screen | grep -qF "Command List:" || fail "help page 1"
screen | grep -qF "...press any key to continue" || fail "help footer"
type_keys Space
wait_for "Category Command"
type_keys Escape
sleep 0.3
screen | grep -qF "[ Help ]" && fail "help still showing"
screen | grep -qF "Name   : Able, Ann " || fail "record 1 not back after the help"
# Only the error line may differ: the key that opened the help blanked it.
diff <(grep -v "Error Report" "$WORK/before-help") <(screen | grep -v "Error Report") >/dev/null \
  || fail "the main screen did not come back as it was"
check_layout

type_keys Escape y Enter
wait_for "EXIT="
line 3 | grep -q "^EXIT=0" || fail "exit status"
screen -J | grep -q " icanon " || fail "terminal left in raw mode"
screen -J | grep -q " echo " || fail "terminal left without echo"
cmp -s "$WORK/QUORBEL.DAT" "$WORK/original" || fail "browsing changed the data file"
pass
