"""quorbel sync after edits in the full-screen program (the real binary in
tmux: U changes a record, R removes one) and changes by another client on
the server, against the servers of scripts/with-radicale.sh and
scripts/with-xandikos.sh: fields changed on each side merged, the same
field on both sides under each --conflict policy, a removal on each side,
a change against a removal, and a phone's card (photo, three e-mails, an
X- property) of which only the edited property changes on the server.
Usage: sync_edits_e2e.py path/to/quorbel; exits 77 without a server."""
import base64
import os
import sys
import uuid

sys.dont_write_bytecode = True
import vobject  # noqa: E402
from davlib import FORBIDDEN_AT_START, Env, Screen, card, check, libraries_loaded, main, names  # noqa: E402

PHOTO = "PHOTO;ENCODING=b;TYPE=JPEG:" + base64.b64encode(bytes(range(256)) * 2).decode()
PHONE_EXTRA = ("TEL;TYPE=CELL:555-0107\nEMAIL;TYPE=HOME:golf@example.org\nEMAIL;TYPE=WORK:g.golf@example.com\n"
               "EMAIL:gg@example.net\nX-PET:Rex\nX-ABLABEL:best friend\n" + PHOTO + "\n")


def lines_of(c):
    """A card as its content lines, each (name, parameters, value), sorted:
    what two cards that say the same thing have in common whatever order
    and folding the server gave them."""
    out = []
    for name, lines in c.contents.items():
        for line in lines:
            params = tuple(sorted((k, tuple(sorted(v))) for k, v in line.params.items()))
            out.append((name, params, line.serialize()))
    return sorted(out)


def city_of(c):
    return c.adr.value.city


def conflict_file(folder, uid):
    path = os.path.join(folder, "QUORBEL.SYNC", "conflicts", uid + ".vcf")
    return open(path).read() if os.path.exists(path) else ""


def scenarios(server):
    tag = server["name"]
    e = Env(server)
    a = e.folder("a")
    # The list, in its sorted order: Alpha 1, Bravo 2, Charlie 3, Delta 4,
    # Echo 5, Foxtrot 6; Golf (7) comes from the phone.
    people = ["Alpha", "Bravo", "Charlie", "Delta", "Echo", "Foxtrot"]
    e.import_cards(a, "".join(card(f"e-{p.lower()}", p, "Ann", "Springfield", "TEL:555-0100\n") for p in people))
    book = e.setup(a, "e" + uuid.uuid4().hex[:8], True)
    check(book.put("golf.vcf", card("e-golf", "Golf", "Gil", "Springfield", PHONE_EXTRA)) in (201, 204),
          f"{tag}: the phone's card went up")
    e.run(a, "sync", want=0)
    check(names(e.export(a)) == people + ["Golf"], f"{tag}: the first sync paired the list and the book")
    golf_before = vobject.readOne(book.find("Golf")[1])
    delta_before = book.find("Delta")[1]

    # In the full-screen program: a city each for Alpha, Bravo and Golf, a
    # note for Echo; Foxtrot and Delta removed (the higher number first, so
    # that the other keeps its number).
    s = Screen(e, a)
    # A list that syncs still starts without the transport and its libraries.
    loaded = [lib for lib in libraries_loaded(s.pid()) if FORBIDDEN_AT_START.search(lib)]
    check(not loaded, f"{tag}: the full-screen start loaded {loaded}")
    s.update(1, "Alpha", city="Shelbyville")
    s.update(2, "Bravo", city="Shelbyville")
    s.update(5, "Echo", notes="call on Sundays")
    s.update(7, "Golf", city="Ogdenville")
    s.remove(6, "Foxtrot")
    s.remove(4, "Delta")
    s.quit()

    # On the server meanwhile: Alpha's phone (another field), Bravo's city
    # (the same field), Echo removed, Foxtrot's city changed.
    book.edit("Alpha", "TEL:555-0100", "TEL:555-0199")
    book.edit("Bravo", "Springfield", "Capital City")
    book.delete(book.find("Echo")[0])
    book.edit("Foxtrot", "Springfield", "North Haverbrook")

    # --conflict stop (the default): Bravo is left on both sides with both
    # values listed, everything else syncs, and the exit status is 1.
    p = e.run(a, "sync", want=1)
    check("Bravo" in p.stderr and "Shelbyville" in p.stderr and "Capital City" in p.stderr,
          f"{tag}: the conflict is listed with both values: {p.stderr}")
    check(city_of(e.record(a, "Bravo")) == "Shelbyville" and
          city_of(vobject.readOne(book.find("Bravo")[1])) == "Capital City",
          f"{tag}: --conflict stop left Bravo as it was on both sides")
    alpha = e.record(a, "Alpha")
    alpha_server = vobject.readOne(book.find("Alpha")[1])
    check(city_of(alpha) == "Shelbyville" and alpha.tel.value == "555-0199",
          f"{tag}: the list has Alpha's city and the server's phone")
    check(city_of(alpha_server) == "Shelbyville" and alpha_server.tel.value == "555-0199",
          f"{tag}: the server has Alpha's phone and the list's city")
    # A removal in the list: deleted on the server, kept in the trash first.
    listed = names(e.export(a))
    check("Delta" not in listed and not [t for t, _ in book.cards().values() if "N:Delta;" in t],
          f"{tag}: Delta, removed in the list, left the server")
    trash = os.path.join(a, "QUORBEL.SYNC", "trash", "e-delta.vcf")
    check(os.path.exists(trash) and open(trash, newline="").read() == delta_before,
          f"{tag}: the trash keeps Delta's card as the server had it")
    # A change beats a removal, either way round.
    echo = [t for t, _ in book.cards().values() if "N:Echo;" in t]
    check(len(echo) == 1 and vobject.readOne(echo[0]).note.value == "call on Sundays",
          f"{tag}: Echo, changed in the list and removed on the server, is back on the server with the change")
    check("Foxtrot" in listed and city_of(e.record(a, "Foxtrot")) == "North Haverbrook",
          f"{tag}: Foxtrot, removed in the list and changed on the server, is back in the list with the change")
    # The phone's card: only ADR differs, and of it only the city.
    golf_after = vobject.readOne(book.find("Golf")[1])
    without_adr = [x for x in lines_of(golf_before) if x[0] != "adr"]
    check([x for x in lines_of(golf_after) if x[0] != "adr"] == without_adr,
          f"{tag}: Golf's card kept every other property (photo, e-mails, X-):\n"
          f"{set(lines_of(golf_after)) ^ set(lines_of(golf_before))}")
    before_adr, after_adr = golf_before.adr, golf_after.adr
    check(after_adr.value.city == "Ogdenville" and after_adr.params == before_adr.params and
          [getattr(after_adr.value, f) for f in ("box", "extended", "street", "region", "code", "country")] ==
          [getattr(before_adr.value, f) for f in ("box", "extended", "street", "region", "code", "country")],
          f"{tag}: of Golf's address only the city changed: {before_adr.value!r} -> {after_adr.value!r}")
    check(len(golf_after.email_list) == 3 and golf_after.x_pet.value == "Rex" and hasattr(golf_after, "photo"),
          f"{tag}: Golf keeps three e-mails, X-PET and the photo")

    # --conflict server: the server's city, the list's version in conflicts/.
    p = e.run(a, "sync", "--conflict", "server", want=0)
    check(city_of(e.record(a, "Bravo")) == "Capital City" and
          city_of(vobject.readOne(book.find("Bravo")[1])) == "Capital City",
          f"{tag}: --conflict server took the server's city: {p.stderr}")
    loser = conflict_file(a, "e-bravo")
    check(loser and city_of(vobject.readOne(loser)) == "Shelbyville",
          f"{tag}: the list's losing version of Bravo is in the conflicts folder")

    # --conflict local: the list's city, the server's version in conflicts/.
    s = Screen(e, a)
    s.update(3, "Charlie", city="Shelbyville")
    s.quit()
    book.edit("Charlie", "Springfield", "Capital City")
    p = e.run(a, "sync", "--conflict", "local", want=0)
    check(city_of(e.record(a, "Charlie")) == "Shelbyville" and
          city_of(vobject.readOne(book.find("Charlie")[1])) == "Shelbyville",
          f"{tag}: --conflict local took the list's city: {p.stderr}")
    loser = conflict_file(a, "e-charlie")
    check(loser and city_of(vobject.readOne(loser)) == "Capital City",
          f"{tag}: the server's losing version of Charlie is in the conflicts folder")
    p = e.run(a, "sync", want=0)
    check("list: 0 added, 0 changed, 0 removed; server: 0 added, 0 changed, 0 removed" in p.stderr,
          f"{tag}: then nothing is left to do: {p.stderr}")
    check(sorted(vobject.readOne(t).uid.value for t, _ in book.cards().values()) ==
          sorted(c.uid.value for c in e.export(a)), f"{tag}: the list and the book hold the same contacts")


if __name__ == "__main__":
    sys.exit(main(scenarios))
