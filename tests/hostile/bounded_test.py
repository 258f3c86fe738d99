"""Bounded work on any input, through the real binary: templates outside
sane bounds, a settings file that is a FIFO, a device or one long line, an
import file cut while it is read, a file-size limit during the save, and
the files whose messages used to mislead (an empty or BOM-less UTF-16
vCard, old Macintosh line ends, --first 0, a partial last block). Each is
a clear failure (or a clear success) within seconds, never a hang, a
signal or a message that points elsewhere."""
import os
import re
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "contacts"))
from common import check, data_file, finish, read_list, record  # noqa: E402

QUORBEL = os.path.abspath(sys.argv[1])
root = tempfile.mkdtemp(prefix="quorbel-bounded-")
config = os.path.join(root, "config")
templates = os.path.join(config, "libglabels", "templates")
os.makedirs(templates)
os.makedirs(os.path.join(config, "quorbel"))
SETTINGS = os.path.join(config, "quorbel", "quorbel.conf")
LIST = data_file([record(last_name="Baker", first_name="Ann", address="1 Elm St", city="Town", state="IL",
                         zip_code="62704")] * 10)
with open(os.path.join(root, "QUORBEL.DAT"), "wb") as f:
    f.write(LIST)
ENV = dict(os.environ, XDG_CONFIG_HOME=config, LC_ALL="C.UTF-8")
LIMIT = 10  # seconds: generous, for the sanitizer build on a busy machine


def run(*args, preexec=None, cwd=root):
    start = time.monotonic()
    try:
        p = subprocess.run([QUORBEL, *args], cwd=cwd, env=ENV, capture_output=True, timeout=60, preexec_fn=preexec)
    except subprocess.TimeoutExpired:
        return None, "hung", 60
    return p.returncode, p.stderr.decode("utf-8", "replace"), time.monotonic() - start


def template(label, size='size="US-Letter"'):
    return ('<?xml version="1.0"?>\n<Glabels-templates>\n  <Template brand="Big" part="B-1" %s>\n'
            '    %s\n  </Template>\n</Glabels-templates>\n' % (size, label))


LAYOUTS = "".join('<Layout nx="1000" ny="1000" x0="0" y0="0" dx="0.001in" dy="0.001in"/>' for _ in range(2200))
# What the template says, and what the message says of it (its file and line).
TEMPLATES = [
    ("more than 2^31 labels a sheet", template('<Label-rectangle id="0" width="1in" height="1in">%s'
                                               '</Label-rectangle>' % LAYOUTS), "labels a sheet, more than 10000"),
    ("2x10^9 labels", template('<Label-rectangle id="0" width="1in" height="1in">%s</Label-rectangle>' %
                               LAYOUTS[:len(LAYOUTS) * 2000 // 2200]), "labels a sheet, more than 10000"),
    ("a page 1e308in wide", template('<Label-rectangle id="0" width="1in" height="1in">'
                                     '<Layout nx="1" ny="1" x0="0" y0="0"/></Label-rectangle>',
                                     'size="Other" width="1e308in" height="11in"'), "is not a length"),
    ("a page 300in wide", template('<Label-rectangle id="0" width="1in" height="1in">'
                                   '<Layout nx="1" ny="1" x0="0" y0="0"/></Label-rectangle>',
                                   'size="Other" width="300in" height="11in"'), "a page outside 0 to 200 inches"),
]
for what, text, says in TEMPLATES:
    path = os.path.join(templates, "big.template")
    with open(path, "w") as f:
        f.write(text)
    rc, err, took = run("labels", "--sheet", "big-b-1", "-o", "big.pdf")
    check(rc not in (0, None) and path + ":" in err and says in err, f"template {what}: {rc} {err[:300]}")
    check(took < LIMIT, f"template {what}: took {took:.1f} s")
    check(not os.path.exists(os.path.join(root, "big.pdf")), f"template {what}: a PDF was written")
    os.unlink(path)

# A template whose labels lie off its page is the template's fault, not the settings'.
with open(os.path.join(templates, "off.template"), "w") as f:
    f.write(template('<Label-rectangle id="0" width="2in" height="1in"><Layout nx="1" ny="1" x0="20in" y0="0"/>'
                     '</Label-rectangle>').replace("Big", "Off"))
rc, err, _ = run("labels", "--sheet", "off-b-1", "-o", "off.pdf")
check(rc == 2 and "lies off its page" in err and "quorbel.conf" not in err, f"labels off the page: {rc} {err}")
os.unlink(os.path.join(templates, "off.template"))

# The settings file: a FIFO, a link to a device without end, one long line.
os.mkfifo(SETTINGS)
rc, err, took = run("labels", "--sheet", "avery-5160", "-o", "a.pdf")
check(rc == 2 and "not a regular file" in err and took < LIMIT, f"settings as a FIFO: {rc} {err} {took:.1f} s")
os.unlink(SETTINGS)
os.symlink("/dev/zero", SETTINGS)
rc, err, took = run("labels", "--sheet", "avery-5160", "-o", "a.pdf")
check(rc == 2 and "not a regular file" in err and took < LIMIT, f"settings as /dev/zero: {rc} {err} {took:.1f} s")
os.unlink(SETTINGS)
for length, says in ((1000000, "quorbel.conf: longer than 64 KiB"),
                     (10000, "quorbel.conf:1: a line longer than 1000 bytes")):
    with open(SETTINGS, "w") as f:
        f.write("sheet = " + "x" * length + "\n")
    rc, err, took = run("labels", "-o", "a.pdf")
    check(rc == 2 and says in err and len(err) < 2000 and took < LIMIT,
          f"a {length}-byte line: {rc} {err[:300]} ({len(err)} bytes, {took:.1f} s)")
with open(SETTINGS, "w") as f:
    f.write("paper = " + "y" * 900 + "\n")
rc, err, _ = run("labels", "-o", "a.pdf")
check(rc == 2 and len(err) < 300 and "..." in err, f"a long value is echoed cut: {err[:400]}")
os.unlink(SETTINGS)

# An import file cut while it is read: an error or the old bytes, never a signal.
big = os.path.join(root, "big.vcf")
card = b"BEGIN:VCARD\r\nVERSION:3.0\r\nN:Doe;Jane;;;\r\nFN:Jane Doe\r\nNOTE:" + b"n" * 4000 + b"\r\nEND:VCARD\r\n"
for attempt in range(5):
    with open(big, "wb") as f:
        f.write(card * 20000)
    p = subprocess.Popen([QUORBEL, "import", "--dry-run", big], cwd=root, env=ENV, stderr=subprocess.PIPE)
    time.sleep(0.01 * attempt)
    os.truncate(big, 100)
    _, err = p.communicate(timeout=60)
    check(p.returncode in (0, 1), f"an import file cut while read: status {p.returncode} {err[-300:]!r}")

# A file-size limit during the save: the save fails like a full disk, with EFBIG.
def small_files():
    resource.setrlimit(resource.RLIMIT_FSIZE, (1000, resource.RLIM_INFINITY))


with open(os.path.join(root, "one.vcf"), "wb") as f:
    f.write(card.replace(b"Doe", b"Roe"))
rc, err, took = run("import", "one.vcf", preexec=small_files)
check(rc == 1 and "the list was not saved" in err and "File too large" in err and took < LIMIT,
      f"ulimit -f: {rc} {err}")
with open(os.path.join(root, "QUORBEL.DAT"), "rb") as f:
    check(f.read() == LIST, "ulimit -f: the list changed")
check(not [n for n in os.listdir(root) if "~" in n], f"ulimit -f: left {os.listdir(root)}")

# Messages a user can act on.
cases = [
    ("empty.vcf", b"", 1, "empty.vcf: the file is empty"),
    ("bare16.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Jane\r\nN:Doe;Jane;;;\r\nEND:VCARD\r\n".encode("utf-16-le"), 1,
     "UTF-16 text without a byte-order mark"),
    ("mac.vcf", b"BEGIN:VCARD\rVERSION:3.0\rN:Mac;Old;;;\rFN:Old Mac\rEND:VCARD\r", 0,
     "mac.vcf: 1 contact, vCard"),
]
for name, data, status, says in cases:
    with open(os.path.join(root, name), "wb") as f:
        f.write(data)
    rc, err, _ = run("import", "--dry-run", name)
    check(rc == status and says in err and "header row" not in err, f"{name}: {rc} {err}")
rc, err, _ = run("labels", "--sheet", "avery-5160", "--first", "0", "-o", "a.pdf")
check(rc == 2 and '--first: "0" is not a whole number from 1' in err and "0.000000" not in err,
      f"--first 0: {rc} {err}")

# A partial last block: said at the start, and left out by the next save.
with open(os.path.join(root, "QUORBEL.DAT"), "wb") as f:
    f.write(LIST + b"tail")
rc, err, _ = run("import", "mac.vcf")
check(rc == 0 and "the last 4 bytes are no whole record" in err, f"a partial last block: {rc} {err}")
records, _ = read_list(root)
check(len(records) == 11, f"a partial last block: {len(records)} records after the save")
with open(os.path.join(root, "QUORBEL.BAK"), "rb") as f:
    check(f.read() == LIST + b"tail", "a partial last block: the backup does not keep it")

# A labels job longer than a batch of pages: every page is there, in order.
with open(os.path.join(root, "QUORBEL.DAT"), "wb") as f:
    f.write(data_file([record(last_name="N%04d" % k, first_name="Ann") for k in range(300)]))
rc, err, _ = run("labels", "--sheet", "avery-5160", "--copies", "7", "--first", "5", "-o", "many.pdf")
pages = (300 * 7 + 4 + 29) // 30
check(rc == 0 and f"{pages} pages written" in err, f"labels in batches: {rc} {err}")
info = subprocess.run(["pdfinfo", os.path.join(root, "many.pdf")], capture_output=True, text=True).stdout
check(re.search(r"^Pages:\s+%d$" % pages, info, re.M) is not None, f"labels in batches: pdfinfo says {info}")
last = subprocess.run(["pdftotext", "-f", str(pages), "-l", str(pages), os.path.join(root, "many.pdf"), "-"],
                      capture_output=True, text=True).stdout
check("N0299" in last and "N0298" not in last, f"labels in batches: the last page holds {last[:200]!r}")

shutil.rmtree(root, ignore_errors=True)
finish()
