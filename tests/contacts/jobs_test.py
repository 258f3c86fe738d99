"""The import and export jobs through the real binary: the files phones and
mail programs write, the report, duplicates, capacity, a locked list, exit
statuses, -C and paths, -o written whole, and every option named by --help
and the manual page. Exports are read by vobject and csv."""
import csv
import fcntl
import hashlib
import io
import os
import stat
import shutil
import struct
import subprocess
import sys

sys.path.insert(0, os.path.dirname(__file__))
from common import Run, check, data_file, finish, formula_guarded, glyphs, need_vobject, read_list, record, split_record  # noqa: E402

need_vobject()
import vobject  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "..", "..", "contacts", "fixtures")
run = Run(os.path.abspath(sys.argv[1]))


def fixture(name):
    return os.path.join(FIXTURES, name)


def digest(folder):
    with open(os.path.join(folder, "QUORBEL.DAT"), "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


# --- Import of every fixture into one new list, from another folder with -C.
phone = run.folder("phone")
rc, _, err = run("-C", "phone", "import", *[fixture(n) for n in (
    "android_21.vcf", "iphone_30.vcf", "outlook_21.vcf", "lotus_notes.vcf", "evolution.vcf", "thunderbird.vcf",
    "gmail.vcf", "blackberry.vcf", "google_current.csv", "google_old.csv", "outlook.csv", "thunderbird.csv",
    "utf16.csv", "addressbook")])
check(rc == 0, f"import of the fixtures exits 0 ({rc}: {err})")
check(os.path.join(phone, "QUORBEL.DAT") in err and "(new)" in err, f"the report names the new list: {err}")
for line in ("records added: 22", "postcodes cut to 5 characters: 6", "characters replaced: 10",
             "fields shortened: 4", "categories that found no slot: 2 (Hopper, Grace M.: Heroes; Ulrich, Lars: music)",
             "contacts with details a record has no place for: 18"):
    check("quorbel: import: " + line in err, f"report line {line!r} in: {err}")
records, names = read_list(phone)
check(len(records) == 22, f"22 records ({len(records)})")
# The save's order: the bytes from the last name on, up to a 0 byte both hold.
keys = [r.split(b"\0", 1)[0] for r in records]
check(keys == sorted(keys), "the list is sorted as the save sorts")
check(names == [b"Friends", b"Work", b"Family", b"Amigos", b"Chess Club", b"Coworkers", b"Suppliers", b"Golf"],
      f"category names in the order they came: {names}")
by_last = {split_record(r)["last_name"]: split_record(r) for r in records}
muller = by_last.get("Müller".encode("cp437"))
check(muller is not None and muller["first_name"] == "Jürgen".encode("cp437"), "ü kept as the list's byte")
walesa = by_last.get(b"Walesa")
check(walesa is not None and walesa["zip_code"] == b"80-82", f"Walesa's postcode cut: {walesa}")

# The same files again: every contact is now a duplicate, nothing is added.
before = digest(phone)
rc, _, err = run("-C", "phone", "import", fixture("iphone_30.vcf"), fixture("outlook.csv"))
check(rc == 0, f"a second import exits 0 ({rc})")
check("duplicates skipped (already in the list): 4" in err and "records added: 0" in err, f"duplicates: {err}")
check(digest(phone) == before, "nothing written when every contact was there before")

# --report FILE has every case; --dry-run writes nothing.
rc, _, err = run("-C", "phone", "import", "--dry-run", "--report", "report.txt", fixture("android_21.vcf"),
                 fixture("gmail.vcf"))
check(rc == 0 and "records that would be added: 0" in err, f"dry run: {rc} {err}")
report = open(os.path.join(run.root, "report.txt"), encoding="utf-8").read()
check("duplicates skipped (already in the list):\n  Walesa, Lech\n" in report, f"full report:\n{report}")
check(digest(phone) == before, "a dry run writes nothing")

# --- Exports read by vobject and csv.
rc, out, err = run("-C", "phone", "export")
check(rc == 0 and "22 records" in err, f"export exits 0 ({rc}: {err})")
cards = list(vobject.readComponents(out.decode("utf-8")))
check(len(cards) == 22, f"vobject reads 22 cards ({len(cards)})")
check(all(c.version.value == "3.0" for c in cards), "every card is vCard 3.0")
apple = [c for c in cards if c.n.value.family == "Appleseed"][0]
# The kept card comes back as the phone wrote it: both addresses, both
# phones, the birthday with Apple's stand-in year.
adrs = {a.value.street: a.value for a in apple.contents["adr"]}
check("42 Orchard Lane\nApt 3" in adrs and adrs["42 Orchard Lane\nApt 3"].region == "California", f"ADR whole: {adrs}")
check(apple.bday.value == "1604-07-04" and apple.bday.params.get("X-APPLE-OMIT-YEAR") == ["1604"],
      f"the birthday as written: {apple.bday.value}")
check(sorted(apple.categories.value) == ["Friends", "Work"], f"CATEGORIES by name: {apple.categories.value}")
check(sorted(t.value for t in apple.contents["tel"]) == ["(408) 555-0101", "(408) 555-0102"], "both TELs")
check(bool(apple.uid.value), "a UID")

rc, out, err = run("-C", "phone", "export", "--format", "vcard4", "--category", "Family")
cards4 = list(vobject.readComponents(out.decode("utf-8")))
check(rc == 0 and all(c.version.value == "4.0" for c in cards4), "vCard 4.0")
check(sorted(c.n.value.family for c in cards4) == ["O'Brien", "Sharma"], f"--category Family: "
      f"{[c.n.value.family for c in cards4]}")

rc, out, err = run("-C", "phone", "export", "--format", "google", "-o", "google.csv")
rows = list(csv.DictReader(open(os.path.join(run.root, "google.csv"), encoding="utf-8", newline="")))
check(rc == 0 and len(rows) == 22, f"google CSV: {rc} {len(rows)} rows")
sharma = [r for r in rows if r["Last Name"] == "Sharma"][0]
check(sharma["Labels"] == "Family ::: Chess Club" and sharma["Address 1 - City"] == "Palo Alto", f"google row {sharma}")
rc, out, err = run("-C", "phone", "export", "--format", "csv", "--category", "2", "--category", "Golf")
rows = list(csv.DictReader(io.StringIO(out.decode("utf-8"), newline="")))
check(rc == 0 and rows and all(set(r["Category Numbers"]) & {"2", str(names.index(b"Golf") + 1)} for r in rows),
      f"--category 2 --category Golf: {rows}")
rc, out, err = run("-C", "phone", "export", "--format", "abook")
text = out.decode("utf-8")
check(rc == 0 and text.startswith("# abook addressbook file") and "\n[21]\n" in text, "abook's file")

# --- -o: whole or not at all, mode 0600, a planted link replaced rather than followed.
victim = os.path.join(run.root, "victim")
open(victim, "w").write("keep me")
os.symlink(victim, os.path.join(run.root, "planted.vcf"))
rc, _, err = run("-C", "phone", "export", "-o", "planted.vcf")
check(rc == 0 and open(victim).read() == "keep me", "the link's target is untouched")
check(not os.path.islink(os.path.join(run.root, "planted.vcf")), "the link itself is replaced")
check(stat.S_IMODE(os.stat(os.path.join(run.root, "planted.vcf")).st_mode) == 0o600, "mode 0600")
rc, _, err = run("-C", "phone", "export", "-o", "no-such-folder/x.vcf")
check(rc == 1 and "nothing was written" in err, f"-o into a folder that is not there: {rc} {err}")
check(not [n for n in os.listdir(run.root) if n.startswith(".")], f"no temporary file left: {os.listdir(run.root)}")

# A pipe at -o's name is written as it is, not renamed over.
import threading  # noqa: E402
fifo = os.path.join(run.root, "pipe.vcf")
os.mkfifo(fifo)
got = []
reader = threading.Thread(target=lambda: got.append(open(fifo, "rb").read()))
reader.start()
rc, _, err = run("-C", "phone", "export", "-o", "pipe.vcf")
reader.join(60)
check(rc == 0 and got and got[0].startswith(b"BEGIN:VCARD"), f"-o a pipe: {rc} {err}")
check(stat.S_ISFIFO(os.stat(fifo).st_mode), "the pipe is still a pipe")

# --- Formula-like cells: a leading ' in both CSV layouts, ordinary values as
# they are, and Quorbel's import takes the ' off again, byte for byte.
formulas = run.folder("formulas")
risky = [record(last_name=b'=HYPERLINK("http://x.example","y")', first_name=b"+cmd|' /C calc'!A0",
                notes=b"@SUM(1+1)*cmd|' /C calc'!A0", phone_number=b"+1 555-0100", city=b"-2+3"),
         record(last_name=b"'quoted", first_name=b"-", notes=b"=", phone_number=b"-555 0100", city=b"Oslo")]
with open(os.path.join(formulas, "QUORBEL.DAT"), "wb") as f:
    f.write(data_file(risky, [b"=1+2", b"Golf"]))
for fmt, columns in (("csv", {"Last Name": "last_name", "First Name": "first_name", "Notes": "notes",
                              "Phone": "phone_number", "City": "city"}),
                     ("google", {"Last Name": "last_name", "First Name": "first_name",
                                 "Phone 1 - Value": "phone_number", "Address 1 - City": "city"})):
    rc, out, err = run("-C", "formulas", "export", "--format", fmt)
    rows = list(csv.DictReader(io.StringIO(out.decode("utf-8"), newline="")))
    check(rc == 0 and len(rows) == 2, f"{fmt} formulas: {rc} {err}")
    for r, row in zip(risky, rows):
        fields = split_record(r)
        for column, name in columns.items():
            want = formula_guarded(glyphs(fields[name]))
            check(row[column] == want, f"{fmt} formulas: {column} {row[column]!r}, wanted {want!r}")
    check(rows[0]["Phone" if fmt == "csv" else "Phone 1 - Value"] == "+1 555-0100",
          f"{fmt}: a phone number stays as it is")
    if fmt == "csv":
        check(rows[0]["Category 1"] == "'=1+2", f"csv: a category name guarded: {rows[0]['Category 1']!r}")
        with open(os.path.join(run.root, "formulas.csv"), "wb") as f:
            f.write(out)
        back = run.folder("formulas-back")
        rc, _, err = run("-C", "formulas-back", "import", "formulas.csv")
        got, got_names = read_list(back)
        check(rc == 0 and sorted(got) == sorted(risky) and got_names[0] == b"=1+2", f"csv formulas back: {rc} {err} {got}")

# --- Control characters from the file (ESC, BEL, an OSC that would set the
# clipboard, NUL) never reach standard error raw: names, categories and
# fields, the file's own name, and a reader's message quoting the file.
hostile = run.folder("hostile")
osc = "\x1b]52;c;aGk=\x07\x1b[2J"
card = ("BEGIN:VCARD\r\nVERSION:3.0\r\nN:" + osc + "Doe\x00x;Jane\x07;;;\r\nFN:Jane\r\n"
        "CATEGORIES:" + osc + "Golf\r\nEMAIL:a@b.example\r\nADR:;;" + "1" * 50 + "\x1b[31m;" + osc +
        ";;123456789;\r\nEND:VCARD\r\n")
hostile_name = os.path.join(run.root, "evil\x1b[2J\x9b.vcf")
with open(hostile_name, "wb") as f:
    f.write(card.encode("utf-8") * 2)
with open(os.path.join(run.root, "bad\x1b]0;x\x07.vcf"), "wb") as f:
    f.write(b"BEGIN:VCARD\r\nVERSION:3.0\r\nN:\x1b[2J;x\r\n")
for args in (["-C", "hostile", "import", "--dry-run", hostile_name],
             ["-C", "hostile", "import", "--report", "report\x1b.txt", hostile_name],
             ["-C", "hostile", "import", "bad\x1b]0;x\x07.vcf"],
             ["-C", "hostile", "import", "missing\x1b[2J.vcf"],
             ["-C", "hostile", "export", "--category", "\x1b[2J"]):
    rc, _, err = run(*args)
    raw = err.encode("utf-8", "surrogateescape")
    bad = sorted({b for b in raw if (b < 0x20 and b != 0x0A) or b == 0x7F})
    check(not bad and "\u009b" not in err and "\ufffd" not in err, f"{args[2:]}: control bytes {bad} in {err!r}")
    check("^[" in err, f"{args[2:]}: the ESC is not shown as ^[: {err!r}")
report = open(os.path.join(run.root, "report\x1b.txt"), "rb").read()
check(b"\x1b" not in report and b"\x07" not in report and b"\x00" not in report, f"the report file: {report!r}")

# --- Malformed files: the line, nothing written.
for name, line in (("malformed_no_end.vcf", "line 6:"), ("malformed_quote.csv", "line 3:")):
    rc, _, err = run("-C", "phone", "import", fixture("thunderbird.vcf"), fixture(name))
    check(rc == 1 and line in err and "nothing was written" in err, f"{name}: {rc} {err}")
    check(digest(phone) == before, f"{name}: the list untouched")

# --- Usage errors exit 2 with one line and the hint.
for args, what in ((["import", "--frobnicate", "x.vcf"], "unknown option"),
                   (["import"], "missing FILE"),
                   (["import", "--format", "pdf", fixture("gmail.vcf")], "unknown format"),
                   (["import", "no-such-file.vcf"], "a file that does not exist"),
                   (["export", "--category", "Nobody"], "no such category"),
                   (["export", "-o"], "missing -o FILE")):
    rc, out, err = run("-C", "phone", *args)
    check(rc == 2 and "quorbel --help" in err, f"{what}: exit {rc}, {err!r}")

# --- FILE - is standard input; --category files everything under a category too.
fresh = run.folder("fresh")
rc, _, err = run("-C", fresh, "import", "--category", "Imported", "--category", "3", "-",
                 stdin=open(fixture("evolution.vcf"), "rb").read())
records, names = read_list(fresh)
check(rc == 0 and len(records) == 1, f"standard input: {rc} {err}")
# The card's own Family and Friends take the blank categories that nothing
# is filed under: category 3, which --category gives everything, keeps no
# name of theirs.
check(names[:4] == [b"Imported", b"Family", b"", b"Friends"] and records[0][190] == 0b1111,
      f"--category: {names} {records[0][190]:#x}")

# --- A list with no room: nothing written, and how many would not fit.
full = run.folder("full")
with open(os.path.join(full, "QUORBEL.DAT"), "wb") as f:
    f.write(data_file([record(last_name="R%04d" % i) for i in range(3410)]))
before_full = digest(full)
rc, _, err = run("-C", full, "import", fixture("google_current.csv"), fixture("gmail.vcf"))
check(rc == 1 and "2 of the 4 would not fit" in err, f"capacity: {rc} {err}")
check(digest(full) == before_full, "a list that would grow past its capacity is not written")

# --- The list open in the full-screen program (its lock held): refused, untouched.
lock_fd = os.open(os.path.join(phone, "QUORBEL.LCK"), os.O_RDWR | os.O_CREAT, 0o600)
F_OFD_SETLK = 37
fcntl.fcntl(lock_fd, F_OFD_SETLK, struct.pack("hhqqi4x", fcntl.F_WRLCK, os.SEEK_SET, 0, 0, 0))
rc, _, err = run("-C", "phone", "import", fixture("thunderbird.vcf"))
check(rc == 1 and "open in another Quorbel" in err, f"locked list: {rc} {err}")
check(digest(phone) == before, "a locked list is untouched")
rc, out, err = run("-C", "phone", "export")
check(rc == 0 and out.count(b"BEGIN:VCARD") == 22, f"a locked list can still be exported: {rc} {err}")
os.close(lock_fd)
rc, _, err = run("-C", "phone", "import", "-", stdin=b"BEGIN:VCARD\nVERSION:3.0\nN:Unlocked;Now\nEND:VCARD\n")
check(rc == 0 and "records added: 1" in err, f"after the lock is gone: {rc} {err}")

# --- --help and the manual page name every option.
rc, top, _ = run("--help")
rc_i, imp, _ = run("import", "--help")
rc_e, exp, _ = run("export", "--help")
check(rc == 0 and rc_i == 0 and rc_e == 0, "--help exits 0")
helps = (top + imp + exp).decode()
for option in ("import", "export", "-C", "--version", "--help", "--format", "--dry-run", "--category", "--report",
               "-o", "vcard4", "google", "abook", "auto"):
    check(option in helps, f"--help names {option}")
rc, out, _ = run("--version")
check(rc == 0 and out == b"quorbel 1.0\n", f"--version: {out!r}")
# The program copied away from its modules: each part says what is missing
# and fails; the list is not touched.
alone = run.folder("alone")
shutil.copy(run.quorbel, os.path.join(alone, "quorbel"))
for args, missing in ((["-C", alone, "import", fixture("gmail.vcf")], b"quorbel-jobs.so is neither beside"),
                      ([], b"quorbel-screen.so is neither beside")):
    p = subprocess.run([os.path.join(alone, "quorbel"), *args], cwd=alone, capture_output=True)
    check(p.returncode == 1 and missing in p.stderr and not os.path.exists(os.path.join(alone, "QUORBEL.DAT")),
          f"without its modules: {args} {p.returncode} {p.stderr!r}")
manual = os.path.join(HERE, "..", "..", "doc", "quorbel.1")
if os.path.exists(manual):
    text = open(manual, encoding="utf-8").read().replace("\\-", "-")
    for option in ("--format", "--dry-run", "--category", "--report", "-o", "vcard4", "google", "abook"):
        check(option in text, f"the manual page names {option}")

run.close()
finish()
