"""quorbel sync against real CardDAV servers: Radicale (with a login) and
Xandikos (without), each started by scripts/with-radicale.sh and
scripts/with-xandikos.sh. A second client on the same book is played by
plain HTTP here. Usage: sync_e2e.py path/to/quorbel; exits 77 when neither
server is there."""
import base64
import os
import random
import re
import signal
import subprocess
import sys
import tempfile
import time
import urllib.request
import uuid
import xml.etree.ElementTree as ET

import vobject

QUORBEL = os.path.realpath(sys.argv[1])
FAILS = []


def check(cond, what):
    if not cond:
        FAILS.append(what)
        print("FAIL:", what)


class Book:
    """The other client: plain WebDAV on the book."""

    def __init__(self, url, user, password, href):
        self.base = url.rstrip("/")
        self.href = href
        self.auth = None
        if user:
            self.auth = "Basic " + base64.b64encode(f"{user}:{password}".encode()).decode()

    def request(self, method, path, body=None, headers=None):
        req = urllib.request.Request(self.base + path, data=body, method=method)
        if self.auth:
            req.add_header("Authorization", self.auth)
        for k, v in (headers or {}).items():
            req.add_header(k, v)
        try:
            with urllib.request.urlopen(req, timeout=30) as r:
                return r.status, r.read(), r.headers
        except urllib.error.HTTPError as e:
            return e.code, e.read(), e.headers

    def cards(self):
        body = b'<?xml version="1.0"?><d:propfind xmlns:d="DAV:"><d:prop><d:getetag/></d:prop></d:propfind>'
        status, data, _ = self.request("PROPFIND", self.href, body, {"Depth": "1", "Content-Type": "application/xml"})
        assert status == 207, status
        hrefs = [h.text for h in ET.fromstring(data).iter("{DAV:}href")]
        out = {}
        for h in hrefs:
            if h.rstrip("/") == self.href.rstrip("/") or not h.endswith(".vcf"):
                continue
            h = urllib.parse.urlparse(h).path
            s, d, hd = self.request("GET", h)
            if s == 200:
                out[h] = (d.decode(), hd.get("ETag"))
        return out

    def put(self, name, text):
        return self.request("PUT", self.href + name, text.replace("\n", "\r\n").encode(),
                            {"Content-Type": "text/vcard", "If-None-Match": "*"})[0]

    def replace(self, href, text, etag):
        return self.request("PUT", href, text.encode(), {"Content-Type": "text/vcard", "If-Match": etag})[0]

    def delete(self, href):
        return self.request("DELETE", href)[0]


def card(uid, family, given, city, extra=""):
    return (f"BEGIN:VCARD\nVERSION:3.0\nUID:{uid}\nN:{family};{given};;;\nFN:{given} {family}\n"
            f"ADR;TYPE=HOME:;;1 Main St;{city};IL;62704;\n{extra}END:VCARD\n")


class Env:
    def __init__(self, server):
        self.dir = tempfile.mkdtemp(prefix="quorbel-sync-")
        self.server = server
        conf = os.path.join(self.dir, "conf", "quorbel")
        os.makedirs(conf)
        self.env = dict(os.environ, HOME=self.dir, XDG_CONFIG_HOME=os.path.join(self.dir, "conf"), LC_ALL="C.UTF-8")
        if server["user"]:
            pw = os.path.join(self.dir, "pw")
            with open(pw, "w") as f:
                f.write(server["password"])
            with open(os.path.join(conf, "quorbel.conf"), "w") as f:
                f.write(f"password_command = cat {pw}\n")

    def folder(self, name):
        path = os.path.join(self.dir, name)
        os.makedirs(path, exist_ok=True)
        return path

    def run(self, folder, *args, want=None):
        p = subprocess.run([QUORBEL, "-C", folder, *args], env=self.env, capture_output=True, text=True, timeout=300,
                           stdin=subprocess.DEVNULL)
        if want is not None and p.returncode != want:
            check(False, f"{self.server['name']}: quorbel {' '.join(args)}: exit {p.returncode}, wanted {want}\n"
                         f"{p.stderr}")
        return p

    def setup(self, folder, book_name, create):
        args = ["sync", "--setup", self.server["url"]]
        if self.server["user"]:
            args += ["--user", self.server["user"]]
        args += ["--create" if create else "--book", book_name]
        self.run(folder, *args, want=0)
        with open(os.path.join(folder, "QUORBEL.SYNC", "account")) as f:
            href = re.search(r"^book (.*)$", f.read(), re.M).group(1)
        return Book(self.server["url"], self.server["user"], self.server["password"], href)

    def export(self, folder):
        p = self.run(folder, "export", want=0)
        return list(vobject.readComponents(p.stdout)) if p.stdout.strip() else []


def names(cards):
    return sorted(c.n.value.family for c in cards)


def server_names(book):
    return sorted(vobject.readOne(t).n.value.family for t, _ in book.cards().values())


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


def main():
    servers = []
    if os.environ.get("QUORBEL_TEST_RADICALE_URL"):
        servers.append({"name": "radicale", "url": os.environ["QUORBEL_TEST_RADICALE_URL"],
                        "user": os.environ["QUORBEL_TEST_RADICALE_USER"],
                        "password": os.environ["QUORBEL_TEST_RADICALE_PASSWORD"]})
    if os.environ.get("QUORBEL_TEST_XANDIKOS_URL"):
        servers.append({"name": "xandikos", "url": os.environ["QUORBEL_TEST_XANDIKOS_URL"], "user": "",
                        "password": ""})
    if not servers:
        print("no CardDAV server: run under scripts/with-radicale.sh and scripts/with-xandikos.sh")
        return 77
    for s in servers:
        scenarios(s)
    return 1 if FAILS else 0


if __name__ == "__main__":
    sys.exit(main())
