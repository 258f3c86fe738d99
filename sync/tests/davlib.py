"""What the sync tests share: the servers the scripts started, another
client on a book (plain WebDAV), a folder for Quorbel lists with the
password setting, a server of the test's own (to stop and start again on
the same storage), and the full-screen program driven through tmux."""
import base64
import os
import re
import shlex
import signal
import socket
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.parse
import urllib.request
import xml.etree.ElementTree as ET

import vobject

QUORBEL = os.path.realpath(sys.argv[1]) if len(sys.argv) > 1 else ""
FAILS = []


def check(cond, what):
    if not cond:
        FAILS.append(what)
        print("FAIL:", what)
    return cond


def wait_until(what, test, seconds=60.0):
    """Polls `test` until it gives something true, up to `seconds`."""
    end = time.monotonic() + seconds
    while True:
        got = test()
        if got:
            return got
        if time.monotonic() > end:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(0.05)


def servers_from_env():
    servers = []
    if os.environ.get("QUORBEL_TEST_RADICALE_URL"):
        servers.append({"name": "radicale", "url": os.environ["QUORBEL_TEST_RADICALE_URL"],
                        "user": os.environ["QUORBEL_TEST_RADICALE_USER"],
                        "password": os.environ["QUORBEL_TEST_RADICALE_PASSWORD"]})
    if os.environ.get("QUORBEL_TEST_XANDIKOS_URL"):
        servers.append({"name": "xandikos", "url": os.environ["QUORBEL_TEST_XANDIKOS_URL"], "user": "",
                        "password": ""})
    return servers


def run_each(scenarios, servers=None):
    """Runs `scenarios(server)` for each server (those the environment
    names unless given); gives the servers it ran them on."""
    servers = servers_from_env() if servers is None else servers
    for s in servers:
        try:
            scenarios(s)
        except AssertionError as e:
            check(False, f"{s['name']}: {e}")
        print(f"{s['name']}: scenarios run")
    return servers


def no_server():
    print("no CardDAV server: run under scripts/with-radicale.sh and scripts/with-xandikos.sh")
    return 77


def outcome():
    """What the checks came to: 0 when all passed, else 1."""
    print(f"{len(FAILS)} failed" if FAILS else "all passed")
    return 1 if FAILS else 0


def main(scenarios, servers=None):
    """Runs `scenarios(server)` for each server; 77 (skipped) without any."""
    return outcome() if run_each(scenarios, servers) else no_server()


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

    def hrefs(self):
        body = b'<?xml version="1.0"?><d:propfind xmlns:d="DAV:"><d:prop><d:getetag/></d:prop></d:propfind>'
        status, data, _ = self.request("PROPFIND", self.href, body, {"Depth": "1", "Content-Type": "application/xml"})
        assert status == 207, status
        out = []
        for h in ET.fromstring(data).iter("{DAV:}href"):
            h = urllib.parse.urlparse(h.text).path
            if h.rstrip("/") != self.href.rstrip("/") and h.endswith(".vcf"):
                out.append(h)
        return out

    def cards(self):
        out = {}
        for h in self.hrefs():
            s, d, hd = self.request("GET", h)
            if s == 200:
                out[h] = (d.decode(), hd.get("ETag"))
        return out

    def find(self, family):
        """The href, text and ETag of the one card of that family name."""
        got = [(h, t, e) for h, (t, e) in self.cards().items() if vobject.readOne(t).n.value.family == family]
        assert len(got) == 1, f"{len(got)} cards of {family}"
        return got[0]

    def put(self, name, text):
        return self.request("PUT", self.href + name, text.replace("\n", "\r\n").encode(),
                            {"Content-Type": "text/vcard", "If-None-Match": "*"})[0]

    def replace(self, href, text, etag):
        return self.request("PUT", href, text.encode(), {"Content-Type": "text/vcard", "If-Match": etag})[0]

    def edit(self, family, old, new):
        """Another client's change: `old` replaced by `new` in that card."""
        href, text, etag = self.find(family)
        assert old in text, f"{old} not in the card of {family}"
        status = self.replace(href, text.replace(old, new), etag)
        assert status in (200, 201, 204), f"the change of {family} was refused: {status}"

    def delete(self, href):
        return self.request("DELETE", href)[0]


def card(uid, family, given, city, extra=""):
    return (f"BEGIN:VCARD\nVERSION:3.0\nUID:{uid}\nN:{family};{given};;;\nFN:{given} {family}\n"
            f"ADR;TYPE=HOME:;;1 Main St;{city};IL;62704;\n{extra}END:VCARD\n")


class Env:
    """A home for Quorbel lists: its settings, with the server's password
    behind password_command."""

    def __init__(self, server):
        self.dir = tempfile.mkdtemp(prefix="quorbel-sync-")
        self.server = server
        conf = os.path.join(self.dir, "conf", "quorbel")
        os.makedirs(conf)
        self.env = dict(os.environ, HOME=self.dir, XDG_CONFIG_HOME=os.path.join(self.dir, "conf"), LC_ALL="C.UTF-8",
                        LANG="C.UTF-8")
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

    def import_cards(self, folder, text):
        src = os.path.join(self.dir, "in.vcf")
        with open(src, "w") as f:
            f.write(text)
        self.run(folder, "import", src, want=0)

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

    def record(self, folder, family):
        """The list's one record of that family name, as its exported card."""
        got = [c for c in self.export(folder) if c.n.value.family == family]
        assert len(got) == 1, f"the list has {len(got)} records of {family}"
        return got[0]


def names(cards):
    return sorted(c.n.value.family for c in cards)


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


class OwnServer:
    """A Radicale or Xandikos of the test's own, on storage that outlives
    it: the test stops it by its pid and starts it again on the same port."""

    def __init__(self, kind):
        self.kind = kind
        self.dir = tempfile.mkdtemp(prefix=f"quorbel-own-{kind}-")
        self.port = free_port()
        self.proc = None
        self.user, self.password = ("ann", "own-" + os.urandom(6).hex()) if kind == "radicale" else ("", "")
        if kind == "radicale":
            subprocess.run(["htpasswd", "-bcm", os.path.join(self.dir, "users"), self.user, self.password],
                           check=True, capture_output=True)
            book = os.path.join(self.dir, "storage", "collection-root", self.user, "contacts")
            os.makedirs(book)
            with open(os.path.join(book, ".Radicale.props"), "w") as f:
                f.write('{"D:displayname": "Contacts", "tag": "VADDRESSBOOK"}')
        self.start()

    def info(self):
        return {"name": "own " + self.kind, "url": f"http://127.0.0.1:{self.port}/", "user": self.user,
                "password": self.password}

    def start(self):
        log = open(os.path.join(self.dir, "server.log"), "a")
        if self.kind == "radicale":
            with open(os.path.join(self.dir, "config"), "w") as f:
                f.write(f"[server]\nhosts = 127.0.0.1:{self.port}\n[auth]\ntype = htpasswd\n"
                        f"htpasswd_filename = {self.dir}/users\nhtpasswd_encryption = md5\ndelay = 0\n"
                        f"[rights]\ntype = owner_only\n[storage]\nfilesystem_folder = {self.dir}/storage\n"
                        f"[web]\ntype = none\n[logging]\nlevel = warning\n")
            cmd = ["radicale", "-C", os.path.join(self.dir, "config")]
        else:
            cmd = ["xandikos", "-d", os.path.join(self.dir, "store"), "--defaults", "-l", "127.0.0.1", "-p",
                   str(self.port)]
        self.proc = subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        log.close()

        def answers():
            if self.proc.poll() is not None:
                raise AssertionError(f"{self.kind} ended at its start: " + open(os.path.join(self.dir, "server.log")).read())
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=1).close()
                return True
            except OSError:
                return False

        wait_until(f"{self.kind} to answer on port {self.port}", answers, 30)

    def kill(self):
        """kill -9. Xandikos keeps its books as git repositories and takes
        git's locks for each write (index.lock, and a ref's lock such as
        refs/heads/master.lock as it commits), which a kill in the middle of
        one leaves behind, so that every later write fails (HTTP 500): its
        admin's part, as here, is to remove the stale locks."""
        self.proc.send_signal(signal.SIGKILL)
        self.proc.wait()
        locks = [os.path.join(d, f) for d, _, files in os.walk(self.dir) if os.sep + ".git" in d
                 for f in files if f.endswith(".lock")]
        for lock in locks:
            print(f"{self.kind}: killed while it wrote: its stale {os.path.relpath(lock, self.dir)} removed")
            os.remove(lock)

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.kill()


PROMPTS = ["Last Name> ", "First Name> ", "Middle Name> ", "Address> ", "City> ", "State> ", "Zip Code> ",
           "Phone Number> ", "Birthday> ", "Notes> ", "Categories> "]
FIELDS = ["last", "first", "middle", "address", "city", "state", "zip", "phone", "birthday", "notes", "categories"]


class Screen:
    """The real program on a list, full screen in a private tmux server
    (80x25), typed at and read as a person would."""
    count = 0

    def __init__(self, env, folder):
        Screen.count += 1
        self.socket = f"quorbel-sync-{os.getpid()}-{Screen.count}"
        keep = " ".join(f"{k}={shlex.quote(env.env[k])}" for k in ("HOME", "XDG_CONFIG_HOME", "LANG", "LC_ALL"))
        cmd = (f"env {keep} {shlex.quote(QUORBEL)} -C {shlex.quote(folder)}; echo EXIT=$?; exec sleep 600")
        self.tmux("new-session", "-d", "-x", "80", "-y", "25", cmd)
        self.wait_for("press any key to begin")
        self.keys("Space")
        self.wait_for("Commands: ")

    def pid(self):
        """The program's process id: the child of the pane's shell."""
        shell = self.tmux("display-message", "-p", "#{pane_pid}").strip()
        for child in open(f"/proc/{shell}/task/{shell}/children").read().split():
            if open(f"/proc/{child}/comm").read().strip() == "quorbel":
                return int(child)
        raise AssertionError("no quorbel process in the pane")

    def tmux(self, *args):
        return subprocess.run(["tmux", "-L", self.socket, *args], capture_output=True, text=True,
                              env=dict(os.environ, TERM=os.environ.get("TERM", "xterm")), timeout=30).stdout

    def text(self):
        return self.tmux("capture-pane", "-p")

    def wait_for(self, text, seconds=60):
        try:
            wait_until(repr(text), lambda: text in self.text(), seconds)
        except AssertionError:
            raise AssertionError(f"the screen did not show {text!r}:\n{self.text()}")

    def keys(self, *keys):
        for k in keys:
            self.tmux("send-keys", "--", k)
            time.sleep(0.1)

    def typed(self, text):
        self.tmux("send-keys", "-l", "--", text)
        time.sleep(0.1)

    def view(self, number, family):
        """Shows record `number` and checks that it is that person's."""
        self.keys("v")
        self.wait_for("Record Number ?")
        self.typed(str(number))
        self.keys("Enter")
        self.wait_for(f"[ Record: {number} ]")
        self.wait_for(f"Name   : {family},")

    def fill(self, fields):
        """At each prompt of I or U: the field given typed, else Enter alone."""
        for prompt, field in zip(PROMPTS, FIELDS):
            self.wait_for(prompt)
            if field in fields:
                self.typed(fields[field])
            self.keys("Enter")
        self.wait_for("Commands: ")

    def update(self, number, family, **fields):
        """U on record `number`: the fields given typed anew, Enter at the rest."""
        self.view(number, family)
        self.keys("u")
        self.fill(fields)

    def remove(self, number, family):
        self.view(number, family)
        self.keys("r")
        self.wait_for("Remove this record [y/n]? ")
        self.keys("y", "Enter")
        self.wait_for("Sort Finished.")

    def enter(self, **fields):
        """I: a new record, the fields given typed, Enter at the rest."""
        self.keys("i")
        self.fill(fields)

    def quit(self):
        """Quits with a save; the program must end with 0."""
        self.keys("Escape")
        self.wait_for("Are you ready to quit [y/n]? ")
        self.keys("y", "Enter")
        self.wait_for("EXIT=")
        shown = self.text()
        self.tmux("kill-server")
        if "EXIT=0" not in shown:
            raise AssertionError("the full-screen program did not end with 0:\n" + shown)


# What the full-screen start must not load: the transport module and what
# it brings (libcurl, TLS, Kerberos, LDAP, HTTP/2 and SSH libraries).
FORBIDDEN_AT_START = re.compile(r"quorbel-dav|libcurl|libssl|libgnutls|libnss3|libkrb5|libk5crypto|libgssapi|"
                                r"libldap|liblber|libnghttp|libssh|libpsl|librtmp")


def libraries_loaded(pid):
    """The shared objects mapped into a running process."""
    with open(f"/proc/{pid}/maps") as f:
        return sorted({line.split()[-1] for line in f if len(line.split()) >= 6 and ".so" in line.split()[-1]})
