"""quorbel sync against real CardDAV servers: Radicale (with a login) and
Xandikos (without), each started by scripts/with-radicale.sh and
scripts/with-xandikos.sh. A second client on the same book is played by
plain HTTP here. Usage: sync_e2e.py path/to/quorbel; exits 77 when neither
server is there."""
import base64
import os
import random
import signal
import subprocess
import sys
import time
import uuid

sys.dont_write_bytecode = True
import vobject  # noqa: E402
from davlib import QUORBEL, Env, card, check, main, names  # noqa: E402


def scenarios(server):
    tag = server["name"]
    e = Env(server)
    bookname = "b" + uuid.uuid4().hex[:8]

    # A full list into an empty book, then that book into an empty list.
    a = e.folder("a")
    src = os.path.join(e.dir, "in.vcf")
    with open(src, "w") as f:
        f.write("".join(card(f"u{i}", f"Family{i:02d}", "Ann", "Springfield") for i in range(30)))
    e.run(a, "import", src, want=0)
    book = e.setup(a, bookname, True)
    p = e.run(a, "sync", want=0)
    check("server: 30 added" in p.stderr, f"{tag}: first push says what it did: {p.stderr}")
    check(len(book.cards()) == 30, f"{tag}: the book holds the 30 records")
    e.run(a, "sync", want=0)
    check(len(book.cards()) == 30, f"{tag}: a second sync adds nothing")

    # A phone's card without a UID goes up whole: its e-mail and X-
    # property reach the server with the UID the list gave the record.
    n = e.folder("n")
    e.import_cards(n, "BEGIN:VCARD\nVERSION:3.0\nN:Nouid;Nina;;;\nFN:Nina Nouid\nEMAIL:nina@example.org\n"
                      "X-PET:Tom\nADR;TYPE=HOME:;;1 Elm St;Springfield;IL;62704;USA\nEND:VCARD\n")
    nbook = e.setup(n, "n" + uuid.uuid4().hex[:8], True)
    e.run(n, "sync", want=0)
    up = [vobject.readOne(t) for t, _ in nbook.cards().values()]
    check(len(up) == 1 and up[0].email.value == "nina@example.org" and up[0].x_pet.value == "Tom"
          and up[0].uid.value, f"{tag}: a card without a UID went up whole, with a UID")

    # A category given at the import is the user's: its name goes up in
    # the card's CATEGORIES, beside the card's own; a second sync has
    # nothing to do.
    g = e.folder("g")
    with open(src, "w") as f:
        f.write(card("given-1", "Given", "Gus", "Springfield", "CATEGORIES:Golf\nEMAIL:gus@example.org\n"))
    e.run(g, "import", "--category", "Friends", src, want=0)
    gbook = e.setup(g, "c" + uuid.uuid4().hex[:8], True)
    e.run(g, "sync", want=0)
    up = [vobject.readOne(t) for t, _ in gbook.cards().values()]
    check(len(up) == 1 and up[0].categories.value == ["Golf", "Friends"] and up[0].email.value == "gus@example.org",
          f"{tag}: --category reached the server's card: {[u.serialize() for u in up]}")
    p = e.run(g, "sync", want=0)
    check("server: 0 added, 0 changed" in p.stderr and e.record(g, "Given").categories.value == ["Golf", "Friends"],
          f"{tag}: after the next sync the record is in both: {p.stderr}")

    b = e.folder("b")
    e.setup(b, bookname, False)
    p = e.run(b, "sync", want=0)
    check(names(e.export(b)) == names(e.export(a)), f"{tag}: the book came into an empty list whole")

    # A card written by another client, with what a record has no place
    # for: its photo, e-mails and X- property stay byte for byte.
    photo = "PHOTO;ENCODING=b;TYPE=JPEG:" + base64.b64encode(os.urandom(60)).decode()
    extra = (f"EMAIL:one@example.org\nEMAIL:two@example.org\nEMAIL:three@example.org\nX-PET:Rex\n{photo}\n")
    check(book.put("phone-1.vcf", card("phone-1", "Phone", "Pat", "Shelbyville", extra)) in (201, 204),
          f"{tag}: the other client's card went up")
    e.run(a, "sync", want=0)
    got = [c for c in e.export(a) if c.n.value.family == "Phone"]
    check(len(got) == 1 and got[0].adr.value.city == "Shelbyville", f"{tag}: the other client's card came down")

    # A change on the server reaches both lists; nothing else of the card changes.
    href = [h for h, (t, _) in book.cards().items() if "phone-1" in t][0]
    text, etag = book.cards()[href]
    changed = text.replace("Shelbyville", "Capital City")
    check(book.replace(href, changed, etag) in (200, 201, 204), f"{tag}: the other client changed the city")
    for folder in (a, b):
        e.run(folder, "sync", want=0)
    for folder in (a, b):
        got = [c for c in e.export(folder) if c.n.value.family == "Phone"]
        check(len(got) == 1 and got[0].adr.value.city == "Capital City", f"{tag}: the change reached {folder}")
    after = vobject.readOne(book.cards()[href][0])
    check(sorted(x.value for x in after.email_list) == ["one@example.org", "three@example.org", "two@example.org"]
          and after.x_pet.value == "Rex" and hasattr(after, "photo"),
          f"{tag}: the server's card keeps its photo, e-mails and X- property")

    # Removed on the server: removed from the list. The guard stops a
    # sync that would remove more than a tenth (and at least 25).
    book.delete(href)
    e.run(a, "sync", want=0)
    check("Phone" not in names(e.export(a)), f"{tag}: a card removed on the server left the list")
    for h in list(book.cards())[:26]:
        book.delete(h)
    before = names(e.export(a))
    p = e.run(a, "sync", want=1)
    check("--allow-deletions" in p.stderr and names(e.export(a)) == before,
          f"{tag}: the guard stopped the removal of 26 records: {p.stderr}")
    p = e.run(a, "sync", "--dry-run", "--allow-deletions", "26", want=0)
    check(names(e.export(a)) == before, f"{tag}: --dry-run changed nothing")
    e.run(a, "sync", "--allow-deletions", "26", want=0)
    check(len(e.export(a)) == 4, f"{tag}: --allow-deletions let the removals through")

    # Removed in the list: the same guard. 26 of 30 records gone from the
    # list (its file rewritten without them, as a list copied back from an
    # old backup would be) stop the sync; allowed, their cards leave the
    # server, each kept in the trash first.
    d = e.folder("d")
    e.import_cards(d, "".join(card(f"g{i}", f"Guard{i:02d}", "Gil", "Springfield") for i in range(30)))
    gbook = e.setup(d, "g" + uuid.uuid4().hex[:8], True)
    e.run(d, "sync", want=0)
    check(len(gbook.cards()) == 30, f"{tag}: the guard's book holds 30 cards")
    with open(os.path.join(d, "QUORBEL.DAT"), "r+b") as f:
        f.truncate(192 * (1 + 4))
    p = e.run(d, "sync", want=1)
    check("--allow-deletions" in p.stderr and len(gbook.cards()) == 30,
          f"{tag}: the guard stopped 26 removals made in the list: {p.stderr}")
    e.run(d, "sync", "--allow-deletions", "26", want=0)
    check(len(gbook.cards()) == 4, f"{tag}: --allow-deletions let the list's removals reach the server")
    trash = os.path.join(d, "QUORBEL.SYNC", "trash")
    check(os.path.isdir(trash) and len(os.listdir(trash)) == 26, f"{tag}: the 26 removed cards are in the trash")

    # kill -9 at random moments of a push, then a rerun: no duplicate, no loss.
    c = e.folder("c")
    with open(src, "w") as f:
        f.write("".join(card(f"k{i}", f"Kill{i:03d}", "Kim", "Ogdenville") for i in range(120)))
    e.run(c, "import", src, want=0)
    kbook = e.setup(c, "k" + uuid.uuid4().hex[:8], True)
    rng = random.Random(19)
    for attempt in range(4):
        proc = subprocess.Popen([QUORBEL, "-C", c, "sync"], env=e.env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
        time.sleep(rng.uniform(0.05, 0.6))
        proc.send_signal(signal.SIGKILL)
        proc.wait()
    e.run(c, "sync", want=0)
    e.run(c, "sync", want=0)
    hrefs = kbook.cards()
    uids = [vobject.readOne(t).uid.value for t, _ in hrefs.values()]
    check(len(uids) == 120 and len(set(uids)) == 120, f"{tag}: after kill -9 and a rerun: {len(uids)} cards, "
                                                      f"{len(set(uids))} UIDs")
    check(len(e.export(c)) == 120, f"{tag}: the list kept its 120 records")

    # A wrong password: a clear failure, the list as it was.
    if server["user"]:
        with open(os.path.join(e.dir, "pw"), "w") as f:
            f.write("wrong")
        before = names(e.export(a))
        p = e.run(a, "sync", want=1)
        check(server["password"] not in p.stderr and "wrong" not in p.stderr.replace("wrong password", ""),
              f"{tag}: no password in the message")
        check(names(e.export(a)) == before, f"{tag}: a refused login leaves the list as it was")
        print(f"{tag}: wrong password says: {p.stderr.strip().splitlines()[-1]}")


if __name__ == "__main__":
    sys.exit(main(scenarios))
