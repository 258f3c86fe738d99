"""The page jobs print a record's address whole from its kept card: the
postcode and the region the record's fields cut, and a country line for an
address in another country than the sender's (the settings' country, else
the locale's territory, else US). A field changed since the import prints
the record's own value. The cards are imported from vCards by the real
program; the pages are read back by pdftotext."""

import os
import sys

from pdfcheck import *

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "contacts"))
from common import edit_field  # noqa: E402

CARDS = """BEGIN:VCARD
VERSION:3.0
N:Hartley;Jane;;;
FN:Jane Hartley
ADR;TYPE=HOME:;;12 Kingsgate Street;Winchester;Hampshire;SO21 6UH;United Kingdom
END:VCARD
BEGIN:VCARD
VERSION:3.0
N:Tremblay;Luc;;;
FN:Luc Tremblay
ADR;TYPE=HOME:;;40 Main Street;Halifax;Nova Scotia;L3Y 4A1;CA
END:VCARD
BEGIN:VCARD
VERSION:3.0
N:Okafor;Ada;;;
FN:Ada Okafor
ADR;TYPE=WORK:;;9 George St;Sydney;NSW;2000;Australia
END:VCARD
BEGIN:VCARD
VERSION:3.0
N:Smith;John;;;
FN:John Smith
ADR;TYPE=HOME:;;100 Elm Street;Springfield;IL;62704-1234;USA
END:VCARD
"""

# The list is sorted by last name: 1 Hartley, 2 Okafor, 3 Smith, 4 Tremblay.
UK = ["Hartley, Jane", "12 Kingsgate Street", "Winchester, Hampshire SO21 6UH"]
AU = ["Okafor, Ada", "9 George St", "Sydney, NSW 2000"]
US = ["Smith, John", "100 Elm Street", "Springfield, IL 62704-1234"]
CA = ["Tremblay, Luc", "40 Main Street", "Halifax, Nova Scotia L3Y 4A1"]


def label_lines(work, n, env=None):
    pdf = work.path("label-%d.pdf" % n)
    status, _, err = work.run("labels", "--sheet", "avery-5160", "--record", str(n), "-o", pdf, env=env)
    if not check(status == 0, "labels --record %d: exit status %d: %s" % (n, status, err)):
        return []
    return [l[0] for l in lines(pdf)[0]]


with Work(sys.argv[1]) as work:
    with open(work.path("cards.vcf"), "w") as f:
        f.write(CARDS)
    status, _, err = work.run("import", "cards.vcf")
    check(status == 0, "import: exit status %d: %s" % (status, err))

    # Which country the sender is in, and the label of each record.
    cases = [
        ("country = US\n", {}, {1: UK + ["United Kingdom"], 2: AU + ["Australia"], 3: US, 4: CA + ["Canada"]}),
        ("country = gb\n", {}, {1: UK, 3: US + ["United States"], 4: CA + ["Canada"]}),
        ("", {"LC_ALL": "", "LC_ADDRESS": "", "LANG": "en_GB.UTF-8"}, {1: UK, 3: US + ["United States"]}),
        ("", {"LC_ALL": "", "LC_ADDRESS": "en_AU.UTF-8", "LANG": "en_GB.UTF-8"}, {1: UK + ["United Kingdom"], 2: AU}),
        ("", {"LC_ALL": "fr_CA.UTF-8", "LANG": "en_GB.UTF-8"}, {4: CA, 3: US + ["United States"]}),
        ("", {"LC_ALL": "C.UTF-8"}, {3: US, 4: CA + ["Canada"]}),
    ]
    for settings, env, want in cases:
        work.settings(settings)
        for n, expected in want.items():
            got = label_lines(work, n, env)
            check(got == expected, "%r %s: label %d reads %s, not %s" % (settings, env, n, got, expected))

    # Envelopes and the typeset directory print the same whole address.
    work.settings("country = US\nsender = Quorbel Users\n")
    status, _, err = work.run("envelopes", "--size", "dl", "--record", "1", "-o", "env.pdf")
    check(status == 0, "envelopes: exit status %d: %s" % (status, err))
    got = [l[0] for l in lines(work.path("env.pdf"))[0]][1:]
    want = ["Jane Hartley"] + UK[1:] + ["United Kingdom"]
    check(got == want, "envelope reads %s, not %s" % (got, want))
    status, _, err = work.run("directory", "--pdf", "-o", "dir.pdf")
    check(status == 0, "directory: exit status %d: %s" % (status, err))
    text = " ".join(l[0] for l in lines(work.path("dir.pdf"))[0])
    for part in ("Winchester, Hampshire SO21 6UH", "Halifax, Nova Scotia L3Y 4A1", "Sydney, NSW 2000", "Canada"):
        check(part in text, "the directory lacks %r: %s" % (part, text))

    # An edited field prints the record's value; the others still the card's.
    edit_field(work.dir, 1, "zip_code", b"SO23")
    check(label_lines(work, 1) == UK[:2] + ["Winchester, Hampshire SO23", "United Kingdom"],
          "after the postcode's edit the label reads %s" % label_lines(work, 1))
    status, _, err = work.run("labels", "--sheet", "avery-5160", "--record", "1", "-o", "x.pdf")
    check("not attached" not in err and "could not" not in err, "the edited record lost its card: %s" % err)
    edit_field(work.dir, 4, "city", b"Truro")
    check(label_lines(work, 4) == CA[:2] + ["Truro, Nova Scotia L3Y 4A1", "Canada"],
          "after the city's edit the label reads %s" % label_lines(work, 4))

    # The country setting is checked like every other.
    work.settings("country = Britain\n")
    status, _, err = work.run("labels", "--sheet", "avery-5160", "-o", "bad.pdf")
    check(status == 2 and "quorbel.conf:1" in err, "country = Britain: exit status %d: %s" % (status, err))

# Names the record cut, or could not hold at all (code page 437 has no
# Cyrillic), print whole from the card; a name changed since prints the
# record's.
NAMES = """BEGIN:VCARD
VERSION:3.0
N:\u0418\u0432\u0430\u043d\u043e\u0432;\u0421\u0435\u0440\u0433\u0435\u0439;\u041f\u0435\u0442\u0440\u043e\u0432\u0438\u0447;;
FN:\u0421\u0435\u0440\u0433\u0435\u0439 \u0418\u0432\u0430\u043d\u043e\u0432
ADR;TYPE=HOME:;;1 Tverskaya;Moskva;;125009;Russia
END:VCARD
BEGIN:VCARD
VERSION:3.0
N:Wolfeschlegelsteinhausenbergerdorff;Hubert;Blaine;;
FN:Hubert Blaine Wolfeschlegelsteinhausenbergerdorff
ADR;TYPE=HOME:;;1 Elm St;Springfield;IL;62704;
END:VCARD
"""
IVANOV = "\u0418\u0432\u0430\u043d\u043e\u0432, \u0421\u0435\u0440\u0433\u0435\u0439 \u041f\u0435\u0442\u0440\u043e\u0432\u0438\u0447"
with Work(sys.argv[1]) as work:
    with open(work.path("names.vcf"), "w", encoding="utf-8") as f:
        f.write(NAMES)
    status, _, err = work.run("import", "names.vcf")
    check(status == 0, "import of the names: exit status %d: %s" % (status, err))
    work.settings("country = US\n")
    # Sorted: 1 the Cyrillic name, which the record holds as ?, then 2.
    for n, want in [(1, [IVANOV, "1 Tverskaya", "Moskva 125009", "Russia"]),
                    (2, ["Wolfeschlegelsteinhausenbergerdorff, Hubert B.", "1 Elm St", "Springfield, IL 62704"])]:
        got = label_lines(work, n)
        check(got == want, "label %d reads %s, not %s" % (n, got, want))
    status, _, err = work.run("envelopes", "--size", "dl", "--record", "1", "-o", "env.pdf")
    got = [l[0] for l in lines(work.path("env.pdf"))[0]]
    check(status == 0 and got[:1] == [IVANOV.split(", ")[1] + " " + IVANOV.split(", ")[0]],
          "the envelope's name reads %s" % got[:1])
    edit_field(work.dir, 2, "first_name", b"Hugo")
    got = label_lines(work, 2)
    check(got[:1] == ["Wolfeschlegelsteinhausenbergerdorff, Hugo B."], "after the first name's edit: %s" % got)

finish("whole_address")
