"""quorbel show and quorbel query through the real binary: one contact
whole, every property of its kept card labelled in plain words with the
record's changes merged in; the e-mail addresses a text finds, in the form
mutt's query_command reads (a status line, then address, name and other,
tab-separated), status 1 when nothing matches, as abook --mutt-query."""
import os
import re
import sys

from common import Run, check, data_file, edit_field, finish, record

FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures")


def shown(out):
    """The lines of show's output after its first as (label, value), a
    continued value under the label before it."""
    pairs = []
    for line in out.decode().splitlines()[1:]:
        check(line.startswith("  "), "show: a line not indented: %r" % line)
        if line[2] != " ":
            label, value = re.split(r"\s{2,}", line[2:], maxsplit=1)
            pairs.append([label, [value]])
        else:
            pairs[-1][1].append(line.strip())
    return {label: values for label, values in pairs}


def mutt_query(out):
    """The query's output as mutt reads it: the first line is a message,
    each later one address<TAB>name<TAB>other."""
    lines = out.decode().split("\n")
    check(lines[-1] == "", "the query's output does not end in a line end")
    entries = []
    for line in lines[1:-1]:
        fields = line.split("\t")
        check(len(fields) == 3 and "@" in fields[0], "not a mutt query line: %r" % line)
        entries.append(tuple(fields))
    return lines[0], entries


run = Run(sys.argv[1])
try:
    # Letter case aside in every script: Ö is ö, Ş is ş.
    folder = run.folder("turkish")
    with open(os.path.join(folder, "in.vcf"), "w", encoding="utf-8") as f:
        f.write("BEGIN:VCARD\r\nVERSION:3.0\r\nN:\u00d6zt\u00fcrk;Ay\u015fe;;;\r\nFN:Ay\u015fe \u00d6zt\u00fcrk\r\n"
                "EMAIL:ayse@example.com.tr\r\nEND:VCARD\r\n")
    rc, _, err = run("-C", "turkish", "import", os.path.join(folder, "in.vcf"))
    check(rc == 0, "import: %d %s" % (rc, err))
    for text in ("\u00f6zt\u00fcrk", "\u00d6ZT\u00dcRK", "AY\u015eE"):
        rc, out, err = run("-C", "turkish", "query", text)
        check(rc == 0 and b"ayse@example.com.tr\t" in out, "query %s: %d %r" % (text, rc, out))
    rc, out, err = run("-C", "turkish", "show", "\u00f6zt\u00fcrk")
    check(rc == 0 and out.decode().startswith("Record 1 of 1:"), "show \u00f6zt\u00fcrk: %d %r %r" % (rc, out[:40], err))

    folder = run.folder("list")
    rc, _, err = run("-C", "list", "import", os.path.join(FIXTURES, "find_cards.vcf"))
    check(rc == 0, "import: %d %s" % (rc, err))
    # Sorted: 1 Hartley, 2 Smith, 3 Smithers.

    rc, out, err = run("-C", "list", "show", "2")
    check(rc == 0, "show 2: %d %s" % (rc, err))
    check(out.decode().startswith("Record 2 of 3: Smith, John Quincy\n"), "show 2 begins %r" % out[:40])
    got = shown(out)
    for label, want in [
        ("Last name", ["Smith"]), ("First name", ["John"]), ("Middle name", ["Quincy"]), ("Name prefix", ["Dr."]),
        ("Name", ["Dr. John Quincy Smith"]), ("E-mail (home)", ["john@smith.example"]),
        ("Phone (mobile)", ["+1 217 555 0100"]),
        ("Address (home)", ["100 Elm Street", "Springfield, IL 62704-1234", "USA"]),
    ]:
        check(got.get(label) == want, "show 2: %s is %s, not %s" % (label, got.get(label), want))
    check(len(got.get("UID", [""])[0]) > 0, "show 2 has no UID: %s" % got)

    # A name: the beginning of a last name, letter case aside; the whole
    # last name picks one among longer ones; several: listed, status 1.
    rc, out, err = run("-C", "list", "show", "SMITHERS")
    got = shown(out)
    check(rc == 0, "show SMITHERS: %d %s" % (rc, err))
    for label, want in [
        ("E-mail (other)", ["waylon@plant.example"]),
        ("E-mail (work, preferred)", ["W.Smithers@Springfield.example"]),
        ("Phone (work)", ["+1 555 0199"]), ("Organisation", ["Power Plant, Sector 7G"]),
        ("Job title", ["Executive Assistant"]), ("Skype username", ["wsmithers"]),
        ("Note", ["Line one", "Line two"]), ("Photo", ["(36 bytes)"]),
        ("Address (work)", ["1 Plant Road", "Springfield, Oregon 97403", "United States"]),
    ]:
        check(got.get(label) == want, "show SMITHERS: %s is %s, not %s" % (label, got.get(label), want))
    check("X-ABLabel" not in out.decode() and "/9j/" not in out.decode(), "show prints raw card data: %s" % out)
    rc, out, _ = run("-C", "list", "show", "smith")
    check(rc == 0 and out.decode().startswith("Record 2 of 3"), "show smith: %d %s" % (rc, out))
    rc, out, err = run("-C", "list", "show", "Smi")
    check(rc == 1 and out == b"" and "Smith, John" in err and "Smithers, Waylon" in err,
          "show Smi: %d %r %s" % (rc, out, err))
    for args, status in [(["show", "Nobody"], 1), (["show", "4"], 2), (["show", "0"], 2), (["show"], 2),
                         (["query"], 2), (["show", "1", "2"], 2)]:
        rc, out, err = run("-C", "list", *args)
        check(rc == status, "%s: status %d, not %d: %s" % (args, rc, status, err))

    # The record's edit stands; the card's other values stay whole.
    edit_field(folder, 2, "city", b"Shelbyville")
    rc, out, err = run("-C", "list", "show", "2")
    check(shown(out).get("Address (home)") == ["100 Elm Street", "Shelbyville, IL 62704-1234", "USA"],
          "after the edit: %s %s" % (shown(out).get("Address (home)"), err))
    check("john@smith.example" in out.decode(), "after the edit the e-mail is gone: %s" % out)

    # A record without a kept card shows its own fields.
    plain = run.folder("plain")
    with open(os.path.join(plain, "QUORBEL.DAT"), "wb") as f:
        f.write(data_file([record(last_name="Brown", first_name="Ann", city="Salem", state="OR", zip_code="97301")]))
    rc, out, err = run("-C", "plain", "show", "brown")
    got = shown(out)
    check(rc == 0 and got.get("Address (home)") == ["Salem, OR 97301"] and got.get("Last name") == ["Brown"],
          "show of a record alone: %d %s %s" % (rc, got, err))

    # query: name or address, letter case aside; every address of a contact found.
    for text, want in [
        ("SMITH", [("john@smith.example", "Dr. John Quincy Smith", "home"),
                   ("waylon@plant.example", "Waylon Smithers", "other"),
                   ("W.Smithers@Springfield.example", "Waylon Smithers", "work, preferred")]),
        ("plant.EXAMPLE", [("waylon@plant.example", "Waylon Smithers", "other"),
                           ("W.Smithers@Springfield.example", "Waylon Smithers", "work, preferred")]),
        ("quincy", [("john@smith.example", "Dr. John Quincy Smith", "home")]),
    ]:
        rc, out, err = run("-C", "list", "query", text)
        status, entries = mutt_query(out)
        check(rc == 0 and entries == want, "query %s: %d %s" % (text, rc, entries))
        check(err == "", "query %s says on standard error: %s" % (text, err))
    # Hartley has no e-mail: nothing for her; no match is status 1.
    for text in ("hartley", "nobody"):
        rc, out, err = run("-C", "list", "query", text)
        check(rc == 1 and len(out.decode().split("\n")) == 2, "query %s: %d %r" % (text, rc, out))

    # A card may carry control characters anywhere, C1's CSI (U+009B) and
    # ESC among them: show and query make each visible, and a tab or a
    # line end in a value never makes a field or a line of its own.
    hostile = run.folder("hostile")
    with open(os.path.join(hostile, "in.vcf"), "wb") as f:
        f.write(b"BEGIN:VCARD\r\nVERSION:3.0\r\nN:Esc;Ed;;;\r\nFN:Ed \xc2\x9b2J\tEsc\r\n"
                b"NOTE:before\xc2\x9b2Jafter\x1b[2J\r\nX-FOO\x1b[2J:bar\r\n"
                b"EMAIL;TYPE=\"wo\x07rk\":ed\x1b]0;x\x07@example.com\r\nEND:VCARD\r\n")
    rc, _, err = run("-C", "hostile", "import", os.path.join(hostile, "in.vcf"))
    check(rc == 0, "import of control characters: %d %s" % (rc, err))
    for args in (["show", "1"], ["show", "esc"], ["query", "ed"]):
        rc, out, err = run("-C", "hostile", *args)
        text = out.decode()
        raw = [c for c in text if (ord(c) < 0x20 and c not in "\n\t") or 0x7F <= ord(c) < 0xA0]
        check(rc == 0 and not raw, "%s sends control characters: %r" % (args, out))
        check("Ed <U+009B>2J" in text, "%s does not show the name the card holds: %r" % (args, out))
        if args[0] == "show":
            check("before<U+009B>2Jafter" in text and "Foo^[[2j" in text,
                  "%s does not show the note and the property the card holds: %r" % (args, out))
    rc, out, _ = run("-C", "hostile", "query", "ed")
    _, entries = mutt_query(out)
    check(len(entries) == 1 and entries[0][1] == "Ed <U+009B>2J Esc", "query: %s" % entries)
finally:
    run.close()
finish()
