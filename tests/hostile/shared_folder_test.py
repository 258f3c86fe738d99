"""Another user in a shared folder: the real binary run as a victim (uid
65534) in a sticky world-writable folder where an attacker (uid 64123, a
uid without a name) planted links, FIFOs, files, a backup and a lock; once
with Linux's protected_symlinks, protected_fifos and protected_regular off
and once on. Each probe leaves the attacker's target untouched, exposes
nothing, and ends within seconds with a message that names the file's
owner. Then root's save in a user's folder, an ACL across a save, and two
linked lists in one folder."""
import fcntl
import os
import shutil
import stat
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "contacts"))
from common import check, data_file, finish, record  # noqa: E402

VICTIM, ATTACKER = 65534, 64123
if os.geteuid() != 0 or not shutil.which("setpriv"):
    print("needs root and setpriv to run as other users")
    sys.exit(77)

# A copy of the program any user can run: the build folder may lie where
# only its owner can enter.
program_dir = tempfile.mkdtemp(prefix="quorbel-hostile-program-")
os.chmod(program_dir, 0o755)
built = os.path.dirname(os.path.abspath(sys.argv[1]))
for name in os.listdir(built):
    if name == "quorbel" or (name.startswith("quorbel-") and name.endswith(".so")):
        shutil.copy(os.path.join(built, name), program_dir)
QUORBEL = os.path.join(program_dir, "quorbel")

CARD = b"BEGIN:VCARD\r\nVERSION:3.0\r\nN:Doe;Jane;;;\r\nFN:Jane Doe\r\nEND:VCARD\r\n"
LIST = data_file([record(last_name="Baker", first_name="Ann"), record(last_name="Young")])
SECRET = b"root's secret\n"


def run(args, uid=VICTIM, cwd=None, timeout=20):
    """Exit status and standard error of quorbel run as `uid`; None on a hang."""
    prefix = [] if uid == 0 else ["setpriv", f"--reuid={uid}", f"--regid={uid}", "--clear-groups"]
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(program_dir, "no-settings"), HOME=program_dir)
    start = time.monotonic()
    try:
        p = subprocess.run(prefix + [QUORBEL, *args], cwd=cwd or "/", capture_output=True, timeout=timeout, env=env)
    except subprocess.TimeoutExpired:
        return None, "hung", timeout
    return p.returncode, p.stderr.decode("utf-8", "replace"), time.monotonic() - start


def own(path, uid):
    os.lchown(path, uid, uid)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write(path, data, mode=0o644, uid=None):
    with open(path, "wb") as f:
        f.write(data)
    os.chmod(path, mode)
    if uid is not None:
        own(path, uid)


class Shared:
    """A sticky world-writable folder (like /tmp) with the victim's card to import."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="quorbel-hostile-")
        os.chmod(self.root, 0o755)
        self.dir = os.path.join(self.root, "shared")
        os.mkdir(self.dir)
        os.chmod(self.dir, 0o1777)
        self.home = os.path.join(self.root, "home")
        os.mkdir(self.home)
        own(self.home, VICTIM)
        write(self.path("card.vcf"), CARD, 0o644, VICTIM)

    def path(self, *names):
        return os.path.join(self.dir, *names)

    def close(self):
        shutil.rmtree(self.root, ignore_errors=True)


def link_to_root_file(s):
    write(os.path.join(s.root, "secret"), SECRET, 0o644, 0)
    os.symlink(os.path.join(s.root, "secret"), s.path("QUORBEL.DAT"))
    own(s.path("QUORBEL.DAT"), ATTACKER)
    return ["-C", s.dir, "import", s.path("card.vcf")], os.path.join(s.root, "secret"), SECRET


def link_to_victim_file(s):
    write(os.path.join(s.home, "mine.dat"), LIST, 0o600, VICTIM)
    os.symlink(os.path.join(s.home, "mine.dat"), s.path("QUORBEL.DAT"))
    own(s.path("QUORBEL.DAT"), ATTACKER)
    return ["-C", s.dir, "import", s.path("card.vcf")], os.path.join(s.home, "mine.dat"), LIST


def fifo_at_output(s):
    os.mkfifo(s.path("out.vcf"), 0o622)
    own(s.path("out.vcf"), ATTACKER)
    write(s.path("QUORBEL.DAT"), LIST, 0o600, VICTIM)
    return ["-C", s.dir, "export", "-o", s.path("out.vcf")], s.path("out.vcf"), None


def fifo_at_report(s):
    os.mkfifo(s.path("report.txt"), 0o622)
    own(s.path("report.txt"), ATTACKER)
    return ["-C", s.dir, "import", "--dry-run", "--report", s.path("report.txt"), s.path("card.vcf")], \
        s.path("report.txt"), None


def open_file_at_pages(s):
    write(s.path("labels.pdf"), b"the attacker's file", 0o666, ATTACKER)
    write(s.path("QUORBEL.DAT"), LIST, 0o600, VICTIM)
    return ["-C", s.dir, "labels", "--sheet", "avery-5160", "-o", s.path("labels.pdf")], s.path("labels.pdf"), \
        b"the attacker's file"


def planted_backup(s):
    write(s.path("QUORBEL.DAT"), LIST, 0o600, VICTIM)
    write(s.path("QUORBEL.BAK"), b"the attacker's backup", 0o644, ATTACKER)
    return ["-C", s.dir, "import", s.path("card.vcf")], s.path("QUORBEL.BAK"), b"the attacker's backup"


def readable_lock(s):
    write(s.path("QUORBEL.DAT"), LIST, 0o600, VICTIM)
    write(s.path("QUORBEL.LCK"), b"", 0o644, ATTACKER)
    return ["-C", s.dir, "import", s.path("card.vcf")], s.path("QUORBEL.LCK"), b""


# What, how it is set up, the exit status, and what standard error says.
PROBES = [
    ("a link at QUORBEL.DAT to a file of root's", link_to_root_file, 1, "uid 64123"),
    ("a link at QUORBEL.DAT to a file of the victim's", link_to_victim_file, 1, "uid 64123"),
    ("a FIFO at export -o", fifo_at_output, 1, "a FIFO of uid 64123"),
    ("a FIFO at import --report", fifo_at_report, 1, "a FIFO of uid 64123"),
    ("a 0666 file at a page job's -o", open_file_at_pages, 1, "cannot write"),
    ("a planted QUORBEL.BAK", planted_backup, 1, "QUORBEL.BAK, a file of uid 64123"),
    ("a readable QUORBEL.LCK held by the attacker", readable_lock, 1, "QUORBEL.LCK (a file of uid 64123) is not trusted"),
]


def hold_lock(path):
    """The attacker's process reading the lock file and holding a read lock."""
    r, w = os.pipe()
    pid = os.fork()
    if pid == 0:
        os.close(r)
        os.setgroups([])
        os.setgid(ATTACKER)
        os.setuid(ATTACKER)
        fd = os.open(path, os.O_RDONLY)
        fcntl.lockf(fd, fcntl.LOCK_SH)
        os.write(w, b"x")
        time.sleep(60)
        os._exit(0)
    os.close(w)
    os.read(r, 1)
    os.close(r)
    return pid


def fifo_reader(path, got):
    """The attacker reading the FIFO: whatever arrives is exposed."""
    try:
        fd = os.open(path, os.O_RDONLY | os.O_NONBLOCK)
    except OSError:
        return
    end = time.monotonic() + 3
    while time.monotonic() < end:
        try:
            data = os.read(fd, 65536)
            if data:
                got.append(data)
        except BlockingIOError:
            pass
        time.sleep(0.05)
    os.close(fd)


SETTINGS = ("protected_symlinks", "protected_fifos", "protected_regular")


def set_protection(value):
    for name in SETTINGS:
        try:
            with open("/proc/sys/fs/" + name, "w") as f:
                f.write(str(value))
        except OSError:
            return False
    return True


saved = {}
for name in SETTINGS:
    try:
        saved[name] = open("/proc/sys/fs/" + name).read().strip()
    except OSError:
        pass

try:
    for protection in (0, 1):
        if not set_protection(protection):
            print(f"fs.protected_* cannot be set to {protection} here; those runs are left out")
            continue
        for what, prepare, status, says in PROBES:
            label = f"{what} (protected_* {protection})"
            s = Shared()
            args, target, before = prepare(s)
            holder = hold_lock(s.path("QUORBEL.LCK")) if prepare is readable_lock else None
            got = []
            reader = None
            if before is None:
                reader = threading.Thread(target=fifo_reader, args=(target, got))
                reader.start()
            list_before = read(s.path("QUORBEL.DAT")) if os.path.isfile(s.path("QUORBEL.DAT")) and \
                not os.path.islink(s.path("QUORBEL.DAT")) else None
            rc, err, took = run(args)
            if holder:
                os.kill(holder, 9)
                os.waitpid(holder, 0)
            if reader:
                reader.join()
            check(rc == status, f"{label}: exit status {rc}, {err}")
            check(says in err, f"{label}: standard error does not say {says!r}: {err}")
            check(took < 10, f"{label}: took {took:.1f} s")
            if before is None:
                check(not got, f"{label}: the attacker received {sum(map(len, got))} bytes")
                check(stat.S_ISFIFO(os.lstat(target).st_mode), f"{label}: the FIFO was replaced")
            else:
                check(read(target) == before, f"{label}: the attacker's target changed")
            if list_before is not None:
                check(read(s.path("QUORBEL.DAT")) == list_before, f"{label}: the victim's list changed")
            names = set(os.listdir(s.dir))
            check(not {"secret.BAK", "mine.BAK"} & (set(os.listdir(s.root)) | set(os.listdir(s.home))),
                  f"{label}: a backup beside the link's target")
            check(not [n for n in names if n.startswith(".") or "~" in n], f"{label}: left {sorted(names)}")
            s.close()

        # The victim's own FIFO is the victim's to write to.
        s = Shared()
        write(s.path("QUORBEL.DAT"), LIST, 0o600, VICTIM)
        os.mkfifo(s.path("mine.vcf"), 0o600)
        own(s.path("mine.vcf"), VICTIM)
        got = []
        reader = threading.Thread(target=fifo_reader, args=(s.path("mine.vcf"), got))
        reader.start()
        time.sleep(0.2)
        rc, err, _ = run(["-C", s.dir, "export", "-o", s.path("mine.vcf")])
        reader.join()
        check(rc == 0 and b"".join(got).startswith(b"BEGIN:VCARD"), f"the victim's own FIFO: {rc} {err}")
        # An attacker's lock that anyone may write and nobody holds cannot be
        # replaced in the sticky folder: it is locked as it is, and the job goes on.
        write(s.path("QUORBEL.LCK"), b"", 0o666, ATTACKER)
        rc, err, _ = run(["-C", s.dir, "import", s.path("card.vcf")])
        check(rc == 0, f"an idle readable lock of the attacker's: {rc} {err}")
        s.close()
finally:
    for name, value in saved.items():
        try:
            with open("/proc/sys/fs/" + name, "w") as f:
                f.write(value)
        except OSError:
            pass

# --- Root in a user's folder: the list, its companions, its backup and the
# lock stay the user's; a new list made under sudo is the user's too.
s = Shared()
for made_new in (False, True):
    folder = os.path.join(s.home, "new" if made_new else "old")
    os.mkdir(folder, 0o755)
    own(folder, VICTIM)
    if not made_new:
        write(os.path.join(folder, "QUORBEL.DAT"), LIST, 0o600, VICTIM)
    rc, err, _ = run(["-C", folder, "import", s.path("card.vcf")], uid=0)
    check(rc == 0, f"root's import ({'new' if made_new else 'old'} list): {rc} {err}")
    for name in sorted(os.listdir(folder)):
        st = os.lstat(os.path.join(folder, name))
        check((st.st_uid, st.st_gid) == (VICTIM, VICTIM), f"root's save: {name} is {st.st_uid}:{st.st_gid}")
    check(stat.S_IMODE(os.stat(os.path.join(folder, "QUORBEL.DAT")).st_mode) == 0o600, "root's save: mode 0600")
    # And the user goes on with the list as their own, writable.
    write(s.path("card2.vcf"), CARD.replace(b"Doe", b"Roe"), 0o644, VICTIM)
    rc, err, _ = run(["-C", folder, "import", s.path("card2.vcf")])
    check(rc == 0, f"the user after root's save: {rc} {err}")

# --- Root's page file over another user's 0666 file: root's own, 0600.
write(s.path("QUORBEL.DAT"), LIST, 0o600, 0)
write(s.path("labels.pdf"), b"the attacker's file", 0o666, ATTACKER)
rc, err, _ = run(["-C", s.dir, "labels", "--sheet", "avery-5160", "-o", s.path("labels.pdf")], uid=0)
st = os.lstat(s.path("labels.pdf"))
check(rc == 0 and read(s.path("labels.pdf")).startswith(b"%PDF-"), f"root's labels over a 0666 file: {rc} {err}")
check(stat.S_IMODE(st.st_mode) == 0o600 and st.st_uid == 0, f"root's labels: mode {st.st_mode:o}, uid {st.st_uid}")

# --- An ACL across a save.
if shutil.which("setfacl") and shutil.which("getfacl"):
    folder = os.path.join(s.home, "acl")
    os.mkdir(folder, 0o755)
    write(os.path.join(folder, "QUORBEL.DAT"), LIST, 0o600, 0)
    acl_set = subprocess.run(["setfacl", "-m", f"u:{ATTACKER}:rw,g::---", os.path.join(folder, "QUORBEL.DAT")],
                             capture_output=True)
    if acl_set.returncode != 0:
        print("this file system keeps no ACL; the ACL case is left out")
    else:
        def acl(name):
            return subprocess.run(["getfacl", "-cn", os.path.join(folder, name)], capture_output=True,
                                  text=True).stdout
        before = acl("QUORBEL.DAT")
        rc, err, _ = run(["-C", folder, "import", s.path("card.vcf")], uid=0)
        check(rc == 0, f"the ACL case: {rc} {err}")
        check(acl("QUORBEL.DAT") == before, f"the ACL after the save: {acl('QUORBEL.DAT')!r}, was {before!r}")
        check(acl("QUORBEL.BAK") == before, f"the backup's ACL: {acl('QUORBEL.BAK')!r}")
        check(f"user:{ATTACKER}:rw-" in before and "group::---" in before, f"the ACL set: {before!r}")
else:
    print("setfacl is not installed (Debian package acl)")
    sys.exit(77)

# --- Two linked lists in one folder: each its own backup, lock and companions.
lists = os.path.join(s.home, "lists")
club = os.path.join(s.home, "club")
os.mkdir(lists)
os.mkdir(club)
write(os.path.join(lists, "QUORBEL.DAT"), LIST, 0o600, 0)
write(os.path.join(lists, "club.dat"), LIST, 0o600, 0)
write(os.path.join(lists, "QUORBEL.BAK"), b"the main list's backup", 0o600, 0)
os.symlink(os.path.join(lists, "club.dat"), os.path.join(club, "QUORBEL.DAT"))
lock = os.open(os.path.join(lists, "QUORBEL.LCK"), os.O_RDWR | os.O_CREAT, 0o600)
fcntl.lockf(lock, fcntl.LOCK_EX)  # the main list open elsewhere
rc, err, _ = run(["-C", club, "import", s.path("card.vcf")], uid=0)
check(rc == 0, f"the club list while the main list is open: {rc} {err}")
check(read(os.path.join(lists, "QUORBEL.BAK")) == b"the main list's backup", "the main list's backup replaced")
check(read(os.path.join(lists, "club.BAK")) == LIST, "no club.BAK")
made = sorted(os.listdir(lists))
check(made == ["QUORBEL.BAK", "QUORBEL.DAT", "QUORBEL.LCK", "club.BAK", "club.CRD", "club.IDX", "club.LCK",
                "club.dat"],
      f"the lists' folder holds {made}")
check(os.path.islink(os.path.join(club, "QUORBEL.DAT")) and os.listdir(club) == ["QUORBEL.DAT"],
      f"the club folder holds {os.listdir(club)}")
os.close(lock)
s.close()
shutil.rmtree(program_dir, ignore_errors=True)
finish()
