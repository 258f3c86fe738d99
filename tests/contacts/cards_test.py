"""The card behind each record, through the real binary: a phone's card goes
in and comes out whole (read by vobject, value for value); an export split
one file a card is listed by khard; files in the shapes real exports have
(an iPhone's CR CR LF lines, a tel: URI with
an extension, Android's own groups, vCard 2.1's quoted-printable, its
charsets value by value and its unescaped commas, lines folded inside a
character, blanks around a value's parts, Google's and Android's own
groups, category names
that fall together when cut, CSV columns no one reads, every program's
name for a postcode column) read right or are told, while Quorbel's own
exports keep the blanks of the record's fields; a card whose UID the list
has is a duplicate."""
import csv
import io
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(__file__))
from common import Run, check, data_file, edit_field, finish, need_vobject, read_list, record, split_record  # noqa: E402

need_vobject()
import vobject  # noqa: E402

FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures")
run = Run(os.path.abspath(sys.argv[1]))


def fixture(name):
    return os.path.join(FIXTURES, name)


def properties(card, skip=("VERSION",)):
    """Every property as (group, name, parameters, value), in a stable order."""
    out = []
    for prop in card.getChildren():
        if prop.name in skip or prop.name.startswith("X-QUORBEL-"):
            continue
        params = tuple(sorted((k, tuple(sorted(v))) for k, v in prop.params.items()))
        value = prop.value
        if isinstance(value, bytes):
            value = value.hex()
        out.append((prop.group or "", prop.name, params, str(value)))
    return sorted(out)


# A phone's card: e-mail addresses, two phones, ORG, a country, a UK
# postcode, a photo and properties no one else knows.
folder = run.folder("phone")
rc, _, err = run("import", fixture("phone_card.vcf"), cwd=folder)
check(rc == 0, f"the phone's card imports ({rc}: {err})")
rc, out, err = run("export", cwd=folder)
check(rc == 0, f"export exits 0 ({rc}: {err})")
with open(fixture("phone_card.vcf"), encoding="utf-8") as f:
    original = vobject.readOne(f.read())
exported = list(vobject.readComponents(out.decode("utf-8")))
check(len(exported) == 1, f"one card out ({len(exported)})")
if exported:
    got, want = properties(exported[0]), properties(original)
    check(got == want, "every property comes back value for value:\n"
          + "\n".join(f"  - {p}" for p in want if p not in got) + "\n" + "\n".join(f"  + {p}" for p in got if p not in want))
    check(exported[0].adr.value.code == "SO21 6UH", "the whole UK postcode")
rec = split_record(read_list(folder)[0][0])
check(rec["zip_code"] == b"SO21 ", f"the record holds what fits ({rec['zip_code']!r})")

# Version 4.0 keeps the UID and gives the photo as a data: URI.
rc, out, err = run("export", "--format", "vcard4", cwd=folder)
text = out.decode("utf-8")
check("UID:2E6A1B0C-9F1D-4B7A-8C55-0123456789AB\r\n" in text and "VERSION:4.0\r\n" in text, "4.0 keeps the UID")
check("PHOTO:data:image/jpeg;base64,/9j/" in text, "4.0's photo is a data: URI")
check(all(len(line.encode()) <= 75 for line in text.split("\r\n")), "lines folded at 75 octets")

# The same card again is a duplicate, by its UID.
rc, _, err = run("import", fixture("phone_card.vcf"), cwd=folder)
check(rc == 0 and "duplicates skipped (already in the list): 1" in err, f"a UID the list has is a duplicate: {err}")
check(len(read_list(folder)[0]) == 1, "nothing added")

# A program that gives every card the same UID: three people, three
# records, each exported with a UID of its own.
folder = run.folder("shared-uid")
shared = "".join(f"BEGIN:VCARD\r\nVERSION:3.0\r\nUID:1\r\nN:{n};Ann;;;\r\nFN:Ann {n}\r\nEND:VCARD\r\n"
                 for n in ("Abel", "Baker", "Cole"))
with open(os.path.join(folder, "shared.vcf"), "w", encoding="utf-8") as f:
    f.write(shared)
rc, _, err = run("import", "shared.vcf", cwd=folder)
check(rc == 0 and "given one of their own: 2" in err and len(read_list(folder)[0]) == 3,
      f"three contacts sharing a UID are three records ({rc}: {err})")
rc, out, err = run("export", cwd=folder)
uids = [c.uid.value for c in vobject.readComponents(out.decode("utf-8"))]
check(len(uids) == 3 and len(set(uids)) == 3, f"each goes out with a UID of its own: {uids}")
rc, _, err = run("import", "shared.vcf", cwd=folder)
check(rc == 0 and "duplicates skipped (already in the list): 3" in err, f"and they are duplicates after: {err}")

# Shapes real files have.
folder = run.folder("shapes")
rc, _, err = run("import", fixture("iphone_crcrlf.vcf"), fixture("v21_qp.vcf"), cwd=folder)
check(rc == 0, f"CR CR LF lines and 2.1 import ({rc}: {err})")
records = {split_record(r)["last_name"]: split_record(r) for r in read_list(folder)[0]}
crlf = records.get(b"Crlf")
check(crlf is not None and crlf["state"] == b"CA", f"a folded address reads ({crlf})")
check(crlf is not None and crlf["phone_number"] == b"+14186569254", f"a tel: URI's extension stays out ({crlf})")
rc, out, err = run("export", cwd=folder)
text = out.decode("utf-8")
check("ext=102" in text, "the extension is kept in the card")
cards = {c.n.value.family: c for c in vobject.readComponents(text)}
check(set(cards) == {"Crlf", "M\u00fcller"}, f"both cards out, 2.1's quoted-printable in UTF-8 ({set(cards)})")
if "M\u00fcller" in cards:
    c = cards["M\u00fcller"]
    check(c.n.value.given == "J\u00fcrgen" and c.note.value == "Zwei\nZeilen", "2.1's values decoded")
    check(c.tel.params.get("TYPE") == ["HOME", "VOICE"], f"2.1's bare types are TYPE= ({c.tel.params})")
    check(bool(c.uid.value), "a card that had no UID has one")
rc, out, err = run("export", "--category", "Volunteers", cwd=folder)
check(rc == 0, f"the user's category is one ({err})")
for group in ("My Contacts", "Starred in Android"):
    rc, _, err = run("export", "--category", group, cwd=folder)
    check(rc == 2, f"Android's own group {group!r} is no category ({rc})")

# A phone folds at 75 octets, inside a character as it may fall: the file
# is UTF-8 once unfolded, and the export folds between characters.
folder = run.folder("folded")
rc, _, err = run("import", fixture("folded_inside_characters.vcf"), cwd=folder)
check(rc == 0 and "2 contacts, vCard, UTF-8" in err, f"a file folded inside characters is UTF-8 ({rc}: {err})")
hans, helene = ("M\u00fcller-L\u00fcdenscheidt", "Hans-J\u00fcrgen"), ("B\u00e9ranger", "H\u00e9l\u00e8ne")
names = sorted((split_record(r)["last_name"], split_record(r)["first_name"]) for r in read_list(folder)[0])
check(names == sorted((last.encode("cp437"), first.encode("cp437")) for last, first in (hans, helene)),
      f"the names read whole: {names}")
rc, out, err = run("export", cwd=folder)
cards = {c.n.value.family: c for c in vobject.readComponents(out.decode("utf-8"))}
check(set(cards) == {hans[0], helene[0]}, f"both cards out ({set(cards)})")
if set(cards) == {hans[0], helene[0]}:
    check(cards[helene[0]].fn.value == "H\u00e9l\u00e8ne B\u00e9ranger", f"FN out whole: {cards[helene[0]].fn.value}")
    note = cards[hans[0]].note.value
    check(note.endswith("Frau B\u00e4rbel am M\u00fcggelsee"), f"the card's note out whole: {note!r}")

# Two programs' files put together: one card in UTF-8, one in Windows-1252.
# Each is read as what it is; neither becomes mojibake.
folder = run.folder("mixed")
rc, _, err = run("import", fixture("mixed_charsets.vcf"), cwd=folder)
check(rc == 0 and "2 contacts, vCard, UTF-8 and WINDOWS-1252, card by card" in err,
      f"a file of UTF-8 and Windows-1252 cards is read card by card ({rc}: {err})")
rc, out, err = run("export", cwd=folder)
cards = {c.n.value.family: c for c in vobject.readComponents(out.decode("utf-8"))}
check(sorted(cards) == ["C\u00f4t\u00e9", "M\u00fcller"], f"both names read as written ({sorted(cards)})")
mueller, cote = "M\u00fcller", "C\u00f4t\u00e9"
if mueller in cards and cote in cards:
    org, note = cards[mueller].org.value, cards[cote].note.value
    check(org == ["B\u00e4ckerei M\u00fcller"], f"the UTF-8 card's ORG ({org!r})")
    check(note == "owes \u20ac5", f"the Windows-1252 card's NOTE ({note!r})")

# An abook file goes out whole: every e-mail address and phone, the
# nickname, the country and the record's own change, as abook itself reads
# them (abook --convert to vCard, read by vobject).
def abook_reads(text):
    """The cards abook makes of an abook file, by family name."""
    src = os.path.join(run.root, "abook-in")
    with open(src, "w", encoding="utf-8") as f:
        f.write(text)
    p = subprocess.run(["abook", "--convert", "--informat", "abook", "--infile", src, "--outformat", "vcard"],
                       capture_output=True, timeout=60)
    check(p.returncode == 0, f"abook reads the file ({p.returncode}: {p.stderr!r})")
    return {c.n.value.family: c for c in vobject.readComponents(p.stdout.decode("utf-8"))}


folder = run.folder("abook-out")
rc, _, err = run("import", fixture("phone_card.vcf"), cwd=folder)
check(rc == 0, f"the phone's card imports ({rc}: {err})")
rc, _, err = run("import", os.path.join(os.path.dirname(FIXTURES), "..", "..", "contacts", "fixtures", "addressbook"),
                 cwd=folder)
check(rc == 0, f"abook's file imports ({rc}: {err})")
edit_field(folder, 3, "city", b"Eastleigh")  # Walker, third in order: Bjork, Ulrich, Walker
rc, out, err = run("export", "--format", "abook", cwd=folder)
check(rc == 0, f"the abook export ({rc}: {err})")
got = abook_reads(out.decode("utf-8"))
walker, ulrich = got.get("Walker"), got.get("Ulrich")
check(walker is not None and ulrich is not None, f"abook reads both ({sorted(got)})")
if walker is not None and ulrich is not None:
    emails = sorted(e.value for e in ulrich.contents.get("email", []))
    check(emails == ["lars@example.dk", "lu@example.com"], f"abook's two e-mail addresses back ({emails})")
    check(ulrich.nickname.value == "drummer" and ulrich.adr.value.country == "Denmark",
          f"the nickname and the country back ({ulrich.nickname.value!r}, {ulrich.adr.value.country!r})")
    street = (ulrich.adr.value.street, ulrich.adr.value.extended)
    check(street == ("Hovedgaden 1", "2. sal"), f"the street and its second line apart, as abook keeps them ({street})")
    phones = sorted(t.value for t in ulrich.contents.get("tel", []))
    check(phones == ["+45 2012 3456", "+45 3965 1234"], f"both phones back ({phones})")
    emails = sorted(e.value for e in walker.contents.get("email", []))
    check(emails == ["ann.walker@work.example", "ann@example.org"], f"the phone's e-mail addresses ({emails})")
    adr = walker.adr.value
    check((adr.city, adr.region, adr.code, adr.country) == ("Eastleigh", "Hampshire", "SO21 6UH", "United Kingdom"),
          f"the whole address, with the list's change ({adr.city!r}, {adr.region!r}, {adr.code!r}, {adr.country!r})")

# So does a Google CSV, read by Python's csv: the whole address with its
# country, every e-mail address in one cell, the mobile on its own.
rc, out, err = run("export", "--format", "google", cwd=folder)
rows = {r["Last Name"]: r for r in csv.DictReader(io.StringIO(out.decode("utf-8"), newline=""))}
walker = rows.get("Walker", {})
want = {"Address 1 - City": "Eastleigh", "Address 1 - Postal Code": "SO21 6UH", "Address 1 - Country": "United Kingdom",
        "E-mail 1 - Value": "ann@example.org ::: ann.walker@work.example", "Phone 1 - Label": "Mobile",
        "Phone 1 - Value": "+44 7700 900123", "Phone 2 - Label": "Home", "Phone 2 - Value": "+44 1962 777888",
        "Notes": "Met at the orchard, 2019", "Organization Name": "Walker & Daughters"}
check(rc == 0 and {k: walker.get(k) for k in want} == want, f"the Google row whole ({walker})")
check(rows.get("Ulrich", {}).get("Nickname") == "drummer", f"abook's nickname in its Google row ({rows.get('Ulrich')})")

# 2.1's text goes out in 3.0's and 4.0's escaping, and in UTF-8 value by
# value: an N in quoted-printable without a charset beside an FN in UTF-8.
folder = run.folder("v21")
rc, _, err = run("import", fixture("v21_escapes.vcf"), cwd=folder)
check(rc == 0, f"the 2.1 card imports ({rc}: {err})")
for fmt in ("vcard", "vcard4"):
    rc, out, err = run("export", "--format", fmt, cwd=folder)
    c = vobject.readOne(out.decode("utf-8"))
    check((c.n.value.family, c.n.value.given, c.fn.value) == ("Ren\u00e9", "Jos\u00e9", "Jos\u00e9 Ren\u00e9"),
          f"{fmt}: the names in UTF-8 ({c.n.value!r}, {c.fn.value!r})")
    check(c.org.value == ["Acme, Inc.", "Sales"], f"{fmt}: ORG's two parts ({c.org.value!r})")
    check(c.title.value == "Director, Sales", f"{fmt}: TITLE whole ({c.title.value!r})")
    notes = [n.value for n in c.contents.get("note", [])]
    check(notes == ["Call after 5, not before", "a, b\nc; d"], f"{fmt}: the notes whole ({notes!r})")

# The groups Google and Android give every contact are no categories, in
# Google's CSV ("* myContacts ::: * starred") and in its vCards.
folder = run.folder("groups")
rc, _, err = run("import", fixture("google_groups.csv"), fixture("google_groups.vcf"), cwd=folder)
records, names = read_list(folder)
check(rc == 0 and len(records) == 2, f"Google's files import ({rc}: {err})")
check(names == [b"Choir"] + [b""] * 7, f"only the user's group is a category: {names}")
check(all(split_record(r)["categories"] == 1 for r in records), "both in it")

# Names that only their first 10 characters bring together are told, with
# the names, on standard error and in the report file.
folder = run.folder("volunteers")
rc, _, err = run("import", "--report", "report.txt", fixture("volunteers.vcf"), cwd=folder)
line = "category names cut to 10 characters that fell together: 2 (Volunteers: Volunteers 2024, Volunteers 2025)"
check(rc == 0 and "quorbel: import: " + line + "\n" in err, f"the names that fell together told: {err}")
report = open(os.path.join(folder, "report.txt"), encoding="utf-8").read()
check("category names cut to 10 characters that fell together:\n  Volunteers: Volunteers 2024, Volunteers 2025\n"
      in report, f"and in the report file:\n{report}")

# Every CSV column that held something no field reads is told, by the
# file, on standard error and in the report file; a postcode column is
# read by any program's name for it.
folder = run.folder("csv")
rc, _, err = run("import", "--report", "report.txt", fixture("thunderbird_custom.csv"), fixture("home_zip.csv"),
                 cwd=folder)
line = (f"CSV columns no field reads, kept in each contact's card: 4 ({fixture('thunderbird_custom.csv')}: Custom 1, Custom 2, "
        "Custom 3, Custom 4)")
check(rc == 0 and f"quorbel: import: {line}\n" in err, f"the columns not read told: {err}")
check("home_zip.csv:" not in err.split("records added")[-1], f"a file whose columns were all read is not named: {err}")
report = open(os.path.join(folder, "report.txt"), encoding="utf-8").read()
check(f"CSV columns no field reads, kept in each contact's card:\n  {fixture('thunderbird_custom.csv')}: Custom 1, Custom 2, "
      "Custom 3, Custom 4\n" in report, f"and in the report file:\n{report}")
zips = {split_record(r)["last_name"]: split_record(r)["zip_code"] for r in read_list(folder)[0]}
check(zips == {b"Ivanova": b"12500", b"Smit": b"3511", b"Roundcube": b"62704"}, f"Home ZipCode and Home Zip read: {zips}")

# What those columns held is kept: the card the row makes goes out whole,
# and mail programs find the row's e-mail address.
rc, out, err = run("export", cwd=folder)
cards = {c.n.value.family: c for c in vobject.readComponents(out.decode("utf-8"))}
olga = cards.get("Ivanova")
check(olga is not None and olga.email.value == "olga@example.ru", f"the row's e-mail address goes out ({out[:400]!r})")
if olga is not None:
    columns = sorted((line.params.get("X-NAME", [""])[0], line.value)
                     for line in olga.contents.get("x-quorbel-column", []))
    check(columns == [("Custom 1", "Member since 2019"), ("Custom 2", "Vegetarian"), ("Custom 4", "Key holder")],
          f"each column under its own name ({columns})")
    check(olga.adr.value.code == "125009", f"the whole postcode goes out ({olga.adr.value.code!r})")
rc, out, err = run("show", "Ivanova", cwd=folder)
check(rc == 0 and re.search(rb"\n  Custom 1 +Member since 2019\n", out), f"show labels a column by its name ({out!r})")
rc, out, err = run("query", "olga", cwd=folder)
check(rc == 0 and b"olga@example.ru\tOlga Ivanova" in out, f"query finds a CSV row's e-mail address ({rc}: {out!r})")

# The manual page says what these report lines tell.
with open(os.path.join(os.path.dirname(FIXTURES), "..", "..", "doc", "quorbel.1"), encoding="utf-8") as f:
    manual = " ".join(f.read().split())
for words in ("category names cut to 10 characters that fell together", "CSV columns no field reads", "Custom 1",
              "Volunteers 2024", "Blanks around a part of a name or an address", "Starred in Android"):
    check(words in manual, f"the manual page says {words!r}")

# Blanks around a card's parts are another program's layout: they go, and
# the card keeps them.
folder = run.folder("blanks")
rc, _, err = run("import", fixture("blanks_around.vcf"), cwd=folder)
check(rc == 0 and "postcodes cut" not in err, f"a card with blanks around its parts imports ({rc}: {err})")
bea = split_record(read_list(folder)[0][0])
want = {"last_name": b"Blank", "first_name": b"Bea", "address": b"12 Elm St", "city": b"Springfield",
        "state": b"IL", "zip_code": b"62704"}
check({k: bea[k] for k in want} == want, f"the parts without their blanks ({bea})")
check(crlf is not None and crlf["zip_code"] == b"94043", f"the iPhone's folded ZIP whole ({crlf})")
rc, out, err = run("export", cwd=folder)
check(rc == 0 and "; Springfield ;" in out.decode("utf-8").replace("\r\n ", ""), "the card keeps its blanks")

# Quorbel's own export keeps every byte of every field, blanks included,
# for a record in a category and one in none.
spaced = [record(last_name=" Spaced ", first_name="Ann ", address=" 1 Elm", city=" Spring  ", state=" X",
                 zip_code=" 123 ", notes=" a note ", categories=1),
          record(last_name="Tabbed", first_name=" Bo", city="Oslo ", zip_code="0150 ")]
own = run.folder("own")
with open(os.path.join(own, "QUORBEL.DAT"), "wb") as f:
    f.write(data_file(spaced, ["Club"]))
for fmt in ("vcard", "vcard4", "csv"):
    rc, _, err = run("export", "--format", fmt, "-o", "own." + fmt, cwd=own)
    back = run.folder("own-back-" + fmt)
    rc2, _, err2 = run("-C", back, "import", os.path.join(own, "own." + fmt), cwd=own)
    check(rc == 0 and rc2 == 0, f"{fmt}: export and import ({err} {err2})")
    check(sorted(read_list(back)[0]) == sorted(spaced), f"{fmt}: the blanks come back byte for byte "
          f"{[split_record(r) for r in read_list(back)[0]]}")

# A record's change replaces that part of its card and nothing else: a
# new first name leaves the card's whole family name, prefix and suffix in
# FN, not the record's cut and transliterated fields; leaving a category
# takes away the names filed under it (one cut to 10 characters too),
# while Android's own group stays; --category at the import is a category
# the user set, written into the card by name.
folder = run.folder("merged")
with open(os.path.join(folder, "merged.vcf"), "w", encoding="utf-8", newline="") as f:
    f.write("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:m-1\r\nN:Wolfeschlegelsteinhausenbergerdorff;Hubert;;Dr.;PhD\r\n"
            "FN:Dr. Hubert Wolfeschlegelsteinhausenbergerdorff PhD\r\nEND:VCARD\r\n"
            "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:m-2\r\nN:\u20acuro;Zo\u00eb;;;\r\nFN:Zo\u00eb \u20acuro\r\n"
            "CATEGORIES:Friends,Volunteers 2024,Starred in Android\r\nEND:VCARD\r\n")
rc, _, err = run("import", "merged.vcf", cwd=folder)
check(rc == 0, f"the cards to change import ({rc}: {err})")
# Sorted: 1 EURuro, 2 Wolfeschlegelsteinha; Friends is category 1, Volunteers 2.
edit_field(folder, 1, "first_name", b"Zoey")
edit_field(folder, 2, "first_name", b"Hugo")
edit_field(folder, 1, "categories", b"\x01")
rc, out, err = run("export", cwd=folder)
cards = {c.uid.value: c for c in vobject.readComponents(out.decode("utf-8"))}
check(rc == 0 and set(cards) == {"m-1", "m-2"}, f"both changed cards out ({rc}: {err})")
for uid, fn, n in [("m-1", "Dr. Hugo Wolfeschlegelsteinhausenbergerdorff PhD",
                    ("Wolfeschlegelsteinhausenbergerdorff", "Hugo", "Dr.", "PhD")),
                   ("m-2", "Zoey \u20acuro", ("\u20acuro", "Zoey", "", ""))]:
    c = cards.get(uid)
    got = c and (c.fn.value, (c.n.value.family, c.n.value.given, c.n.value.prefix, c.n.value.suffix))
    check(got == (fn, n), f"{uid}: FN made of the card's own N with the new first name: {got}")
m2 = cards.get("m-2")
check(m2 is not None and m2.categories.value == ["Friends", "Starred in Android"],
      f"leaving Volunteers takes away Volunteers 2024 only: {m2 and m2.categories.value}")
folder = run.folder("given")
with open(os.path.join(folder, "k.vcf"), "w", encoding="utf-8", newline="") as f:
    f.write("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:k-1\r\nN:Kay;Kim;;;\r\nFN:Kim Kay\r\nCATEGORIES:Golf\r\n"
            "EMAIL:kim@example.com\r\nEND:VCARD\r\n")
rc, _, err = run("import", "--category", "Friends", "k.vcf", cwd=folder)
rc2, out, err2 = run("export", cwd=folder)
k = list(vobject.readComponents(out.decode("utf-8")))
check(rc == 0 and rc2 == 0 and len(k) == 1 and k[0].categories.value == ["Golf", "Friends"]
      and k[0].email.value == "kim@example.com", f"--category reaches the card's CATEGORIES: {out} {err} {err2}")
rc, out, err = run("show", "Kay", cwd=folder)
check(rc == 0 and re.search(r"^  Categories +Golf, Friends$", out.decode(), re.M),
      f"show lists the category --category gave: {out} {err}")

# khard lists an export split one file a card, as vdirsyncer keeps them.
khard = subprocess.run(["sh", "-c", "command -v khard"], capture_output=True, text=True).stdout.strip()
if khard:
    book = run.folder("book")
    for folder_name in ("phone", "shapes", "v21"):
        rc, out, err = run("export", cwd=run.folder(folder_name))
        for i, card in enumerate(out.decode("utf-8").split("BEGIN:VCARD\r\n")[1:]):
            with open(os.path.join(book, f"{folder_name}-{i}.vcf"), "w", encoding="utf-8", newline="") as f:
                f.write("BEGIN:VCARD\r\n" + card)
    config = os.path.join(run.root, "khard.conf")
    with open(config, "w") as f:
        f.write(f"[addressbooks]\n[[book]]\npath = {book}\n[general]\ndefault_action = list\n")
    env = dict(os.environ, HOME=run.root, XDG_CONFIG_HOME=run.root, XDG_CACHE_HOME=run.root, XDG_DATA_HOME=run.root)
    p = subprocess.run([khard, "-c", config, "list", "--parsable"], capture_output=True, text=True, env=env,
                       timeout=120)
    check(p.returncode == 0, f"khard runs ({p.returncode}: {p.stderr})")
    check("UID" not in p.stderr, f"khard finds every UID ({p.stderr})")
    for name in ("Walker", "Crlf", "M\u00fcller", "Ren\u00e9"):
        check(name in p.stdout, f"khard lists {name} ({p.stdout})")
else:
    print("khard is not installed: its check is left out")

run.close()
finish()
