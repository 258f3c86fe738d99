"""A second client on the list's book, as a phone would be: vdirsyncer
syncing the book into a folder of .vcf files that khard reads (each with
its configuration in a temporary folder). A contact added and one changed
there reach Quorbel (and show in the full-screen program); a change typed
in Quorbel reaches khard with the card's e-mail and photo untouched.
Against the servers of scripts/with-radicale.sh and scripts/with-xandikos.sh.
Usage: sync_peer_e2e.py path/to/quorbel; exits 77 without a server or
without vdirsyncer and khard."""
import base64
import glob
import os
import shutil
import subprocess
import sys
import uuid

sys.dont_write_bytecode = True
import vobject  # noqa: E402
from davlib import Env, Screen, card, check, main, names  # noqa: E402


class Phone:
    """vdirsyncer and khard on one folder of cards."""

    def __init__(self, e, book):
        self.dir = os.path.join(e.dir, "phone")
        self.cards = os.path.join(self.dir, "cards")
        os.makedirs(self.cards)
        self.env = dict(os.environ, HOME=self.dir, XDG_CONFIG_HOME=os.path.join(self.dir, "config"),
                        XDG_DATA_HOME=os.path.join(self.dir, "data"), LC_ALL="C.UTF-8", LANG="C.UTF-8")
        login = ""
        if e.server["user"]:
            pw = os.path.join(self.dir, "pw")
            with open(pw, "w") as f:
                f.write(e.server["password"])
            login = f'username = "{e.server["user"]}"\npassword.fetch = ["command", "cat", "{pw}"]\n'
        self.vconf = os.path.join(self.dir, "vdirsyncer.conf")
        with open(self.vconf, "w") as f:
            f.write(f'[general]\nstatus_path = "{self.dir}/status/"\n\n'
                    f'[pair phone]\na = "phone_cards"\nb = "phone_book"\ncollections = null\n\n'
                    f'[storage phone_cards]\ntype = "filesystem"\npath = "{self.cards}/"\nfileext = ".vcf"\n\n'
                    f'[storage phone_book]\ntype = "carddav"\nurl = "{book.base}{book.href}"\n{login}')
        self.kconf = os.path.join(self.dir, "khard.conf")
        with open(self.kconf, "w") as f:
            f.write(f"[addressbooks]\n[[phone]]\npath = {self.cards}\n\n[general]\ndefault_action = list\n"
                    "[vcard]\npreferred_version = 3.0\n")
        self.vdirsyncer("discover")

    def vdirsyncer(self, *args):
        p = subprocess.run(["vdirsyncer", "-c", self.vconf, *args], env=self.env, capture_output=True, text=True,
                           timeout=300, stdin=subprocess.DEVNULL)
        assert p.returncode == 0, f"vdirsyncer {' '.join(args)}: exit {p.returncode}\n{p.stdout}{p.stderr}"
        return p

    def sync(self):
        self.vdirsyncer("sync")

    def khard(self, *args):
        p = subprocess.run(["khard", "-c", self.kconf, *args], env=self.env, capture_output=True, text=True,
                           timeout=120, stdin=subprocess.DEVNULL)
        assert p.returncode == 0, f"khard {' '.join(args)}: exit {p.returncode}\n{p.stdout}{p.stderr}"
        # --parsable: one row a line, tab-separated; a line without a tab
        # is khard saying what it searched for.
        return [line.split("\t") for line in p.stdout.splitlines() if "\t" in line]

    def file_of(self, family):
        got = [f for f in glob.glob(os.path.join(self.cards, "*.vcf"))
               if vobject.readOne(open(f, newline="").read()).n.value.family == family]
        assert len(got) == 1, f"the phone has {len(got)} files of {family}"
        return got[0]


def scenarios(server):
    tag = server["name"]
    e = Env(server)
    a = e.folder("a")
    e.import_cards(a, "".join(card(f"p-{p.lower()}", p, "Pat", "Springfield", "TEL:555-0100\n")
                              for p in ("Kilo", "Lima", "Mike")))
    book = e.setup(a, "p" + uuid.uuid4().hex[:8], True)
    e.run(a, "sync", want=0)

    phone = Phone(e, book)
    phone.sync()
    listed = phone.khard("list", "--parsable")
    check(sorted(row[1] for row in listed) == ["Pat Kilo", "Pat Lima", "Pat Mike"],
          f"{tag}: khard lists the book as vdirsyncer brought it: {listed}")

    # On the phone: Lima moves, and a new contact with a photo and an e-mail.
    path = phone.file_of("Lima")
    text = open(path, newline="").read()
    with open(path, "w", newline="") as f:
        f.write(text.replace("Springfield", "Shelbyville"))
    photo = "PHOTO;ENCODING=b;TYPE=JPEG:" + base64.b64encode(bytes(range(200))).decode()
    new = card("p-november", "November", "Nina", "Ogdenville",
               f"EMAIL;TYPE=HOME:nina@example.org\nTEL;TYPE=CELL:555-0142\n{photo}\n")
    with open(os.path.join(phone.cards, "p-november.vcf"), "w", newline="") as f:
        f.write(new.replace("\n", "\r\n"))
    phone.sync()
    p = e.run(a, "sync", want=0)
    check(names(e.export(a)) == ["Kilo", "Lima", "Mike", "November"], f"{tag}: the phone's contact came: {p.stderr}")
    check(e.record(a, "Lima").adr.value.city == "Shelbyville", f"{tag}: the phone's change of Lima came")
    s = Screen(e, a)
    s.view(4, "November")
    s.wait_for("Ogdenville")

    # In Quorbel: November's city and Mike's phone, typed.
    s.update(4, "November", city="Capital City")
    s.update(3, "Mike", phone="555-0199")
    s.quit()
    e.run(a, "sync", want=0)
    phone.sync()
    addresses = {row[1]: row for row in phone.khard("postaddress", "--parsable")}
    check("Capital City" in "\t".join(addresses.get("Nina November", [])),
          f"{tag}: khard shows November's new city: {addresses}")
    check("Shelbyville" in "\t".join(addresses.get("Pat Lima", [])), f"{tag}: and Lima's: {addresses}")
    phones = {row[1]: row for row in phone.khard("phone", "--parsable")}
    check("555-0199" in "\t".join(phones.get("Pat Mike", [])), f"{tag}: khard shows Mike's new phone: {phones}")
    emails = phone.khard("email", "--parsable")
    check([r[0] for r in emails] == ["nina@example.org"], f"{tag}: November's e-mail is as the phone wrote it: {emails}")
    mine = vobject.readOne(open(phone.file_of("November"), newline="").read())
    check(base64.b64decode(mine.photo.value) == bytes(range(200)) if isinstance(mine.photo.value, str)
          else mine.photo.value == bytes(range(200)), f"{tag}: November's photo came back to the phone untouched")
    check(mine.tel.value == "555-0142", f"{tag}: November's phone as the phone wrote it")
    shutil.rmtree(e.dir, ignore_errors=True)


def have_tools():
    return shutil.which("vdirsyncer") and shutil.which("khard")


if __name__ == "__main__":
    if not have_tools():
        print("vdirsyncer or khard is not installed (scripts/deps.sh test installs them)")
        sys.exit(77)
    sys.exit(main(scenarios))
