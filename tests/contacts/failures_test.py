"""An import that cannot finish, through the real binary: its final save
fails (a file-size limit, as a full disk would), its --report FILE cannot
be written, or its folder allows no lock (another user's read-only
folder). Each exits 1 with a message naming the cause, and the list is
untouched. And a job whose list's cards file another program cuts short
while the job reads it stops with a word, not a bare bus error."""
import fcntl
import hashlib
import os
import resource
import shutil
import subprocess
import sys
import termios
import time

sys.path.insert(0, os.path.dirname(__file__))
from common import Run, check, data_file, finish, record  # noqa: E402

run = Run(os.path.abspath(sys.argv[1]))
HERE = os.path.dirname(os.path.abspath(__file__))
CARD = os.path.join(HERE, "fixtures", "phone_card.vcf")


def digest(folder):
    with open(os.path.join(folder, "QUORBEL.DAT"), "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def a_list(name):
    folder = run.folder(name)
    with open(os.path.join(folder, "QUORBEL.DAT"), "wb") as f:
        f.write(data_file([record(last_name="Adams"), record(last_name="Baker")]))
    return folder


# The final save fails: a file-size limit below the new list's size. The
# save's error is the message; the list and its folder are as they were.
folder = a_list("full")
before, names = digest(folder), sorted(os.listdir(folder))


def small_files():
    resource.setrlimit(resource.RLIMIT_FSIZE, (600, 600))


p = subprocess.run([run.quorbel, "-C", folder, "import", CARD], capture_output=True, text=True, timeout=120,
                   preexec_fn=small_files)
check(p.returncode == 1, f"a failed save exits 1 ({p.returncode}: {p.stderr})")
check("not saved" in p.stderr and "File too large" in p.stderr, f"the message names the cause: {p.stderr}")
check(digest(folder) == before, "the list is untouched after a failed save")
check(sorted(n for n in os.listdir(folder) if n != "QUORBEL.LCK") == [n for n in names if n != "QUORBEL.LCK"],
      f"nothing is left over after a failed save: {os.listdir(folder)}")

# --report FILE that cannot be written: the import stops before its save.
for where, why in ((os.path.join(run.root, "no", "such", "r.txt"), "No such file or directory"),
                   (run.root, "not a regular file")):
    folder = a_list("report")
    before = digest(folder)
    rc, _, err = run("-C", folder, "import", "--report", where, CARD)
    check(rc == 1 and why in err and "nothing was written" in err, f"--report {where}: {rc} {err}")
    check(digest(folder) == before, f"--report {where}: the list is untouched")

# A folder where no lock can be made: another user's list in a folder that
# user cannot write. The import refuses; the list is untouched.
if os.geteuid() == 0:
    program = os.path.join(run.root, "program")
    os.makedirs(program)
    build = os.path.dirname(run.quorbel)
    for name in os.listdir(build):
        if name == "quorbel" or (name.startswith("quorbel-") and name.endswith(".so")):
            shutil.copy2(os.path.join(build, name), program)
    os.chmod(run.root, 0o755)
    os.chmod(program, 0o755)
    folder = a_list("nolock")
    os.chmod(folder, 0o555)
    os.chmod(os.path.join(folder, "QUORBEL.DAT"), 0o644)
    with open(CARD, "rb") as f:
        card = f.read()
    before = digest(folder)

    def as_nobody():
        os.setgid(65534)
        os.setuid(65534)

    p = subprocess.run([os.path.join(program, "quorbel"), "-C", folder, "import", "-"], input=card,
                       capture_output=True, timeout=120, preexec_fn=as_nobody, cwd="/")
    err = p.stderr.decode("utf-8", "replace")
    check(p.returncode == 1 and "QUORBEL.DAT" in err, f"no lock: the import is refused ({p.returncode}: {err})")
    check(digest(folder) == before and not os.path.exists(os.path.join(folder, "QUORBEL.LCK")),
          "no lock: the list and its folder are untouched")
    print("no lock says:", err.strip().splitlines()[-1] if err.strip() else "")
else:
    print("not root: the no-lock case needs another user; left out")

# The cards file cut short under a running export: the export is held by
# a full pipe with most cards still to write, the file is truncated in
# place, and the rest of the export finds its cards gone.
folder = run.folder("cut")
cards = os.path.join(run.root, "many.vcf")
with open(cards, "w", newline="") as f:
    for i in range(2000):
        f.write(f"BEGIN:VCARD\r\nVERSION:3.0\r\nN:Name{i:04d};Given;;;\r\nFN:Given Name{i:04d}\r\n"
                f"EMAIL:given{i}@example.org\r\nNOTE:{'x' * 200}\r\nEND:VCARD\r\n")
rc, _, err = run("-C", folder, "import", cards)
check(rc == 0, f"the cards to cut are imported: {rc} {err}")
before = digest(folder)
p = subprocess.Popen([run.quorbel, "-C", folder, "export"], stdout=subprocess.PIPE, stderr=subprocess.PIPE)


def waiting_bytes(fd):
    n = bytearray(4)
    fcntl.ioctl(fd, termios.FIONREAD, n)
    return int.from_bytes(n, sys.byteorder)


deadline = time.monotonic() + 60
while waiting_bytes(p.stdout.fileno()) < 60000 and p.poll() is None and time.monotonic() < deadline:
    time.sleep(0.01)
check(p.poll() is None, "the export is held by its full pipe")
os.truncate(os.path.join(folder, "QUORBEL.CRD"), 4096)
out, err = p.communicate(timeout=120)
err = err.decode("utf-8", "replace")
check(p.returncode == 1 and "cut short by another program" in err,
      f"a cards file cut short under a job stops it with a word ({p.returncode}: {err.strip()})")
check(digest(folder) == before, "the list stays as it was")

run.close()
finish()
