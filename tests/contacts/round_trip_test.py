"""Round trips through the real binary: a full list of 3,412 records whose
fields hold every byte value 1 to 255, exported as vCard 3.0, vCard 4.0
and Quorbel CSV and imported into an empty folder, comes back byte for
byte with its category names and numbers. The exports themselves are
read by vobject and csv, not by Quorbel."""
import csv
import io
import os
import random
import stat
import sys

sys.path.insert(0, os.path.dirname(__file__))
from common import FIELDS, Run, check, data_file, finish, formula_guarded, glyphs, need_vobject, random_field, read_list, record, \
    split_record  # noqa: E402

need_vobject()
import vobject  # noqa: E402

run = Run(os.path.abspath(sys.argv[1]))
rnd = random.Random(3412)
records = []
for i in range(3412):
    values = {}
    for f, (name, width) in enumerate(FIELDS):
        if i < 255 * 2:
            # The first records hold every byte value in every position of every field.
            values[name] = bytes(1 + (i + j * 37 + f) % 255 for j in range(width))
        else:
            values[name] = random_field(rnd, width)
    records.append(record(values, categories=rnd.randint(0, 255)))
names = [random_field(rnd, 10) for _ in range(7)] + [b""]
names[3] = bytes(range(0xF6, 0x100))  # the top bytes, 0xFF among them
original = run.folder("original")
with open(os.path.join(original, "QUORBEL.DAT"), "wb") as f:
    f.write(data_file(records, names))

for fmt, file_name in (("vcard", "all.vcf"), ("vcard4", "all4.vcf"), ("csv", "all.csv")):
    rc, out, err = run("export", "--format", fmt, "-o", file_name, cwd=original)
    check(rc == 0, f"{fmt}: export exits 0 ({rc}: {err})")
    path = os.path.join(original, file_name)
    check(stat.S_IMODE(os.stat(path).st_mode) == 0o600, f"{fmt}: written with mode 0600")
    check("3412 records" in err, f"{fmt}: export says how many records: {err}")
    text = open(path, encoding="utf-8", newline="").read()

    # What an independent reader finds.
    if fmt == "csv":
        rows = list(csv.reader(io.StringIO(text, newline="")))
        check(rows[0][:12] == ["Last Name", "First Name", "Middle Name", "Address", "City", "State", "Zip Code",
                               "Phone", "Birthday", "Notes", "Categories", "Category Numbers"], f"csv header {rows[0]}")
        check(len(rows) == 3413, f"csv: 3,412 rows ({len(rows) - 1})")
        check(rows[1][12:20] == [formula_guarded(glyphs(n)) for n in names],
              "csv: the eight names on the first row")
        for r, row in zip(records, rows[1:]):
            fields = split_record(r)
            want = [formula_guarded(glyphs(fields[n])) for n, _ in FIELDS]
            if row[:10] != want or row[11] != "".join(str(k + 1) for k in range(8) if fields["categories"] >> k & 1):
                check(False, f"csv row differs: {row[:12]} wanted {want}")
                break
    else:
        cards = list(vobject.readComponents(text))
        check(len(cards) == 3412, f"{fmt}: vobject reads 3,412 cards ({len(cards)})")
        for r, card in zip(records, cards):
            fields = split_record(r)
            n = card.n.value
            got = (n.family, n.given, n.additional)
            want = (glyphs(fields["last_name"]), glyphs(fields["first_name"]), glyphs(fields["middle_name"]))
            note = card.contents.get("note")
            if got != want or (note and note[0].value != glyphs(fields["notes"])):
                check(False, f"{fmt}: card differs: {got} wanted {want}")
                break
        for line in text.split("\r\n"):
            if len(line.encode("utf-8")) > 75:
                check(False, f"{fmt}: a line longer than 75 octets: {line!r}")
                break

    empty = run.folder("back-" + fmt)
    rc, out, err = run("-C", empty, "import", file_name, cwd=original)
    check(rc == 0, f"{fmt}: import exits 0 ({rc}: {err})")
    check("(new)" in err and empty in err, f"{fmt}: import names the new list: {err}")
    back, back_names = read_list(empty)
    check(len(back) == 3412, f"{fmt}: 3,412 records back ({len(back)})")
    check(sorted(back) == sorted(records), f"{fmt}: every record back byte for byte")
    check(back_names == names, f"{fmt}: the category names back: {back_names} wanted {names}")

run.close()
finish()
