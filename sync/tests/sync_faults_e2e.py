"""quorbel sync when things go wrong, and two lists on one book:
- a sync token the server no longer knows: the book is listed in full,
  with changes on both sides meanwhile, and nothing is lost or doubled;
- a server killed in the middle of a push (a Radicale and a Xandikos of
  the test's own, started again on the same storage): the run fails
  cleanly, the list stays whole, and a rerun finishes without duplicates;
- two lists in two folders on one book: a record typed in the full-screen
  program of one appears in the other.
Against the servers of scripts/with-radicale.sh and scripts/with-xandikos.sh,
and servers of its own. Usage: sync_faults_e2e.py path/to/quorbel; exits 77
without any server."""
import os
import re
import shutil
import subprocess
import sys
import uuid

sys.dont_write_bytecode = True
import vobject  # noqa: E402
from davlib import (QUORBEL, Env, OwnServer, Screen, card, check, names,  # noqa: E402
                    wait_until)
import davlib  # noqa: E402


def uids_on(book):
    return [vobject.readOne(t).uid.value for t, _ in book.cards().values()]


def forget_token(folder):
    """Makes the list's token one the server never gave: its trailing
    hexadecimal digits (Radicale's hash, Xandikos's commit) all zero."""
    path = os.path.join(folder, "QUORBEL.SYNC", "state")
    text = open(path).read()
    line = re.search(r"^token (.*)$", text, re.M)
    assert line and line.group(1) != "-", "the state has no token"
    token = line.group(1)
    digits = re.search(r"[0-9a-f]{8,}$", token)
    assert digits, f"a token of an unknown shape: {token}"
    stale = token[:digits.start()] + "0" * len(digits.group(0))
    with open(path, "w") as f:
        f.write(text.replace("token " + token, "token " + stale))


def stale_token(e, tag):
    a = e.folder("stale")
    e.import_cards(a, "".join(card(f"s{i}", f"Stale{i:02d}", "Sam", "Springfield") for i in range(20)))
    book = e.setup(a, "s" + uuid.uuid4().hex[:8], True)
    e.run(a, "sync", want=0)
    # Meanwhile: on the server one card changed, one removed, one added;
    # in the list one record added.
    book.edit("Stale03", "Springfield", "Shelbyville")
    book.delete(book.find("Stale07")[0])
    book.put("from-phone.vcf", card("s-phone", "StalePhone", "Pia", "Ogdenville"))
    e.import_cards(a, card("s-local", "StaleLocal", "Lou", "Capital City"))
    forget_token(a)
    p = e.run(a, "sync", want=0)
    check("listed in full" in p.stderr, f"{tag}: the server refused the stale token and the book was listed in full:"
                                        f" {p.stderr}")
    want = sorted([f"Stale{i:02d}" for i in range(20) if i != 7] + ["StaleLocal", "StalePhone"])
    check(names(e.export(a)) == want, f"{tag}: after the full listing the list has {names(e.export(a))}")
    check(e.record(a, "Stale03").adr.value.city == "Shelbyville", f"{tag}: the server's change came")
    uids = uids_on(book)
    check(len(uids) == 21 and len(set(uids)) == 21 and
          sorted(uids) == sorted(c.uid.value for c in e.export(a)),
          f"{tag}: the book holds the list's 21 contacts once each: {sorted(uids)}")
    p = e.run(a, "sync", want=0)
    check("listed in full" not in p.stderr and "server: 0 added, 0 changed, 0 removed" in p.stderr,
          f"{tag}: the next sync goes by the new token with nothing to do: {p.stderr}")


def two_lists(e, tag):
    name = "t" + uuid.uuid4().hex[:8]
    a, b = e.folder("two-a"), e.folder("two-b")
    e.import_cards(a, card("t-one", "Oscar", "Olga", "Springfield"))
    e.setup(a, name, True)
    e.run(a, "sync", want=0)
    e.setup(b, name, False)
    e.run(b, "sync", want=0)
    check(names(e.export(b)) == ["Oscar"], f"{tag}: the second list took the book")
    s = Screen(e, a)
    s.enter(last="Quebec", first="Quinn", address="9 Elm St", city="Shelbyville", state="IL", zip="62565",
            phone="555-0177")
    s.quit()
    e.run(a, "sync", want=0)
    e.run(b, "sync", want=0)
    got = [c for c in e.export(b) if c.n.value.family == "Quebec"]
    check(len(got) == 1 and got[0].adr.value.city == "Shelbyville" and got[0].tel.value == "555-0177",
          f"{tag}: the record typed in one list is in the other")
    s = Screen(e, b)
    s.view(2, "Quebec")
    s.wait_for("9 Elm St")
    s.update(1, "Oscar", notes="typed in the second list")
    s.quit()
    e.run(b, "sync", want=0)
    e.run(a, "sync", want=0)
    check(e.record(a, "Oscar").note.value == "typed in the second list", f"{tag}: and back the other way")
    check(names(e.export(a)) == names(e.export(b)) == ["Oscar", "Quebec"], f"{tag}: no duplicates on either side")


def second_computer(e, tag):
    """A second computer's list, with a record typed there before it ever
    synced, meets the book's card of the same name and address, which the
    phone has changed since: neither is known to be the newer, so the
    sync changes neither and says so until a side is chosen."""
    name = "c" + uuid.uuid4().hex[:8]
    a, b = e.folder("second-a"), e.folder("second-b")
    e.import_cards(a, card("c-papa", "Papa", "Pat", "Springfield", "TEL:555-0100\n"))
    book = e.setup(a, name, True)
    e.run(a, "sync", want=0)
    book.edit("Papa", "TEL:555-0100", "TEL:555-0142")
    on_server = book.find("Papa")
    s = Screen(e, b)
    s.enter(last="Papa", first="Pat", address="1 Main St", city="Springfield", state="IL", zip="62704",
            phone="555-0100")
    s.quit()
    e.setup(b, name, False)
    for run in (1, 2):
        p = e.run(b, "sync", want=1)
        check('conflict: Papa, Pat: phone: the list has "555-0100", the server "555-0142"' in p.stderr,
              f"{tag}: sync {run} of the second list names the conflict: {p.stderr}")
        check(book.find("Papa") == on_server, f"{tag}: sync {run} left the server's card as it was")
        check(e.record(b, "Papa").tel.value == "555-0100", f"{tag}: sync {run} left the typed record as it was")
    e.run(b, "sync", "--conflict", "server", want=0)
    check(e.record(b, "Papa").tel.value == "555-0142", f"{tag}: --conflict server took the phone's number")
    kept = os.listdir(os.path.join(b, "QUORBEL.SYNC", "conflicts"))
    check(len(kept) == 1 and "555-0100" in open(os.path.join(b, "QUORBEL.SYNC", "conflicts", kept[0])).read(),
          f"{tag}: the typed version is kept among the conflicts: {kept}")
    p = e.run(b, "sync", want=0)
    check("server: 0 added, 0 changed, 0 removed" in p.stderr, f"{tag}: then nothing is left to do: {p.stderr}")
    check(names(e.export(b)) == ["Papa"] and len(book.hrefs()) == 1, f"{tag}: one Papa on each side")


def made_then_removed(e, tag):
    """A card the list made on the server, then removed by another client
    before the list syncs again: a server may leave it out of the changes
    since the token before the list's own writes (Xandikos does)."""
    a = e.folder("made-a")
    e.import_cards(a, card("m-one", "Mike", "Max", "Springfield"))
    book = e.setup(a, "m" + uuid.uuid4().hex[:8], True)
    e.run(a, "sync", want=0)
    e.import_cards(a, card("m-two", "Zulu", "Zed", "Ogdenville"))
    e.run(a, "sync", want=0)
    href, _, _ = book.find("Zulu")
    check(book.delete(href) in (200, 204), f"{tag}: the other client's removal")
    e.run(a, "sync", want=0)
    check(names(e.export(a)) == ["Mike"], f"{tag}: the removal reaches the list that made the card: "
          f"{names(e.export(a))}")
    p = e.run(a, "sync", want=0)
    check("server: 0 added, 0 changed, 0 removed" in p.stderr and "list: 0 added, 0 changed, 0 removed" in p.stderr,
          f"{tag}: then nothing to do: {p.stderr}")


def emptied_book(e, tag):
    """Every card of the book removed on the server (a reset, a restore):
    the list keeps its few contacts until --allow-deletions says so."""
    a = e.folder("emptied-a")
    e.import_cards(a, "".join(card(f"e-{i}", f"Echo{i}", "Eve", "Springfield") for i in range(3)))
    book = e.setup(a, "e" + uuid.uuid4().hex[:8], True)
    e.run(a, "sync", want=0)
    for href in list(book.cards()):
        check(book.delete(href) in (200, 204), f"{tag}: the server's removal of {href}")
    p = e.run(a, "sync", want=1)
    check("every contact of the list is gone" in p.stderr and "--allow-deletions 3" in p.stderr,
          f"{tag}: an emptied book stops the sync: {p.stderr}")
    check(names(e.export(a)) == ["Echo0", "Echo1", "Echo2"], f"{tag}: and the list keeps its contacts")
    e.run(a, "sync", "--allow-deletions", "3", want=0)
    check(names(e.export(a)) == [], f"{tag}: --allow-deletions 3 lets it: {names(e.export(a))}")


def server_stops(kind):
    tag = "own " + kind
    server = OwnServer(kind)
    try:
        e = Env(server.info())
        count = 600
        for attempt in range(3):
            c = e.folder(f"c{attempt}")
            e.import_cards(c, "".join(card(f"d{i}", f"Down{i:04d}", "Dan", "Ogdenville") for i in range(count)))
            book = e.setup(c, "d" + uuid.uuid4().hex[:8], True)
            proc = subprocess.Popen([QUORBEL, "-C", c, "sync"], env=e.env, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.PIPE, stdin=subprocess.DEVNULL, text=True)
            # Stopped once some of the cards have gone up, the sync still running.
            wait_until("the first cards on the server", lambda: proc.poll() is not None or len(book.hrefs()) >= 30, 120)
            running = proc.poll() is None
            server.kill()
            if running:
                break
            # A busy machine looked too late: the push had ended. The case
            # needs a sync cut off halfway, so again with more to push.
            proc.communicate()
            print(f"{tag}: the sync had ended before the server stopped; again with {count * 2} cards")
            count *= 2
            server.start()
        check(running, f"{tag}: the sync was still running when the server stopped")
        try:
            err = proc.communicate(timeout=180)[1]
        except subprocess.TimeoutExpired:
            proc.kill()
            err = proc.communicate()[1]
            check(False, f"{tag}: the sync did not end within 3 minutes of the server's stop")
        check(proc.returncode == 1, f"{tag}: the sync failed with 1: {proc.returncode} {err}")
        print(f"{tag}: a server gone mid-run says: {err.strip().splitlines()[-2:]}")
        check(len(e.export(c)) == count, f"{tag}: the list stayed whole")
        server.start()
        e.run(c, "sync", want=0)
        uids = uids_on(book)
        check(len(uids) == count and len(set(uids)) == count,
              f"{tag}: after the rerun {len(uids)} cards, {len(set(uids))} UIDs")
        p = e.run(c, "sync", want=0)
        check("list: 0 added, 0 changed, 0 removed; server: 0 added, 0 changed, 0 removed" in p.stderr,
              f"{tag}: then nothing is left to do: {p.stderr}")
        check(len(e.export(c)) == count, f"{tag}: the list kept its {count} records")
        shutil.rmtree(e.dir, ignore_errors=True)
    finally:
        server.stop()
        shutil.rmtree(server.dir, ignore_errors=True)


def scenarios(server):
    tag = server["name"]
    e = Env(server)
    stale_token(e, tag)
    two_lists(e, tag)
    second_computer(e, tag)
    made_then_removed(e, tag)
    emptied_book(e, tag)
    shutil.rmtree(e.dir, ignore_errors=True)


def main():
    ran = davlib.run_each(scenarios)
    needs = {"radicale": ("radicale", "htpasswd"), "xandikos": ("xandikos",)}
    kinds = [k for k, tools in needs.items() if all(shutil.which(t) for t in tools)]
    for kind in kinds:
        try:
            server_stops(kind)
        except AssertionError as err:
            check(False, f"own {kind}: {err}")
    if not ran and not kinds:
        return davlib.no_server()
    return davlib.outcome()


if __name__ == "__main__":
    sys.exit(main())
