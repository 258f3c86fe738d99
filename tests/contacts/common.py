"""Shared by the contacts script tests: lists made byte by byte, the real
binary run in folders of their own, and the PC glyphs as Unicode, written
out here rather than taken from Quorbel's own code."""
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile

RECORD = 192
FIELDS = [("last_name", 20), ("first_name", 20), ("middle_name", 20), ("address", 40), ("city", 20),
          ("state", 2), ("zip_code", 5), ("phone_number", 13), ("birthday", 10), ("notes", 40)]

# Code page 437's glyphs of the bytes below 0x20 and of 0x7F; the upper half
# is Python's own cp437 codec.
LOW_GLYPHS = [0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642,
              0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
              0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC]


def glyphs(data: bytes) -> str:
    """The text a field's bytes stand for."""
    out = []
    for b in data:
        if b < 0x20:
            out.append(chr(LOW_GLYPHS[b]))
        elif b == 0x7F:
            out.append("\u2302")
        elif b < 0x80:
            out.append(chr(b))
        else:
            out.append(bytes([b]).decode("cp437"))
    return "".join(out)


def formula_guarded(cell: str) -> str:
    """A CSV cell as a spreadsheet may safely open it: one a spreadsheet
    would take for a formula (=, @, tab, CR, + or - before anything but a
    number) or one that begins with ' gets a leading '."""
    if not cell:
        return cell
    risky = cell[0] in "=@\t\r'" or (cell[0] in "+-" and any(c not in "0123456789 -()./" for c in cell[1:]))
    return "'" + cell if risky else cell


def field(data: bytes) -> bytes:
    """A field's characters: up to its first 0 byte."""
    return data.split(b"\0", 1)[0]


def record(values=None, categories=0, **named) -> bytes:
    values = dict(values or {}, **named)
    out = b""
    for name, width in FIELDS:
        v = values.get(name, b"")
        if isinstance(v, str):
            v = v.encode("cp437")
        out += v[:width].ljust(width, b"\0")
    return out + bytes([categories, 0])


def split_record(r: bytes) -> dict:
    out, at = {}, 0
    for name, width in FIELDS:
        out[name] = field(r[at:at + width])
        at += width
    out["categories"] = r[190]
    return out


def data_file(records, names=()) -> bytes:
    header = struct.pack("<HBBHBBH", len(records), 22, 12, 2026, 0, 12, RECORD)
    table = b"".join((n.encode("cp437") if isinstance(n, str) else n)[:10].ljust(10, b"\0")
                     for n in list(names) + [b""] * (8 - len(names)))
    header = (header + table).ljust(RECORD, b"\0")
    return header + b"".join(records)


def read_list(folder):
    """(records, eight names) of the QUORBEL.DAT in folder."""
    with open(os.path.join(folder, "QUORBEL.DAT"), "rb") as f:
        data = f.read()
    names = [field(data[10 + 10 * k:20 + 10 * k]) for k in range(8)]
    records = [data[i:i + RECORD] for i in range(RECORD, len(data) - RECORD + 1, RECORD)]
    return records, names


class Run:
    def __init__(self, quorbel):
        self.quorbel = quorbel
        self.root = tempfile.mkdtemp(prefix="quorbel-contacts-")

    def folder(self, name):
        path = os.path.join(self.root, name)
        os.makedirs(path, exist_ok=True)
        return path

    def __call__(self, *args, cwd=None, stdin=None, timeout=120):
        p = subprocess.run([self.quorbel, *args], cwd=cwd or self.root, input=stdin, capture_output=True,
                           timeout=timeout)
        return p.returncode, p.stdout, p.stderr.decode("utf-8", "replace")

    def close(self):
        shutil.rmtree(self.root, ignore_errors=True)


failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what)


def finish():
    if failures:
        print(f"0 passed, {len(failures)} failed")
        sys.exit(1)
    print("ok")
    sys.exit(0)


def need_vobject():
    try:
        import vobject  # noqa: F401
    except ImportError:
        print("python3-vobject is not installed")
        sys.exit(77)


def random_field(rnd: random.Random, width: int) -> bytes:
    return bytes(rnd.randint(1, 255) for _ in range(rnd.randint(1, width)))


# The identity index's digest (store/identity.h): 64-bit little-endian words
# mixed in, then the bytes left over and the length, then a finishing
# mixer; written again here from its description.
_M = (1 << 64) - 1


def quorbel_digest(data: bytes, seed=0) -> int:
    h = 0xcbf29ce484222325 ^ seed

    def mix(h, word):
        h ^= (word * 0x9e3779b97f4a7c15) & _M
        return ((((h << 27) | (h >> 37)) & _M) * 0x100000001b3) & _M

    whole = len(data) - len(data) % 8
    for i in range(0, whole, 8):
        h = mix(h, struct.unpack("<Q", data[i:i + 8])[0])
    h = mix(h, int.from_bytes(data[whole:], "little"))
    h = mix(h, len(data))
    h ^= h >> 33
    h = (h * 0xff51afd7ed558ccd) & _M
    h ^= h >> 33
    h = (h * 0xc4ceb9fe1a85ec53) & _M
    return h ^ (h >> 33)


def edit_field(folder, n, name, value: bytes):
    """Changes field `name` of record n in QUORBEL.DAT ("categories": its
    byte of category bits), as an edit in the full-screen program would,
    and writes the identity index again for the list as it now is, so that
    the record keeps its kept card."""
    offset = 0
    for f, width in FIELDS + [("categories", 1)]:
        if f == name:
            break
        offset += width
    dat = os.path.join(folder, "QUORBEL.DAT")
    with open(dat, "rb") as f:
        data = bytearray(f.read())
    at = RECORD * n + offset
    data[at:at + width] = value[:width].ljust(width, b"\0")
    with open(dat, "wb") as f:
        f.write(data)
    idx = os.path.join(folder, "QUORBEL.IDX")
    with open(idx, "rb") as f:
        lines = f.read().decode().split("\n")[:-2]  # without END and what follows it
    head = lines[0].split(" ")
    head[3] = "%016x" % quorbel_digest(bytes(data))
    lines[0] = " ".join(head)
    rec = bytes(data[RECORD * n:RECORD * (n + 1)])
    lines[n] = "%016x %s" % (quorbel_digest(rec), lines[n].split(" ", 1)[1])
    body = "\n".join(lines) + "\n"
    with open(idx, "w") as f:
        f.write(body + "END %016x\n" % quorbel_digest(body.encode()))
