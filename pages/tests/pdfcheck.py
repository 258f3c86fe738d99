"""Shared by the page tests: a list written byte for byte, the real program
run on it, and what poppler's tools read back from the PDFs it writes.

Nothing here uses Quorbel's own layout code: the sheets' dimensions below
are the manufacturers' published ones, typed in again for the tests."""

import copy
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

PT_PER_IN = 72.0
PT_PER_MM = 72.0 / 25.4


def inch(v):
    return v * PT_PER_IN


def mm(v):
    return v * PT_PER_MM


LETTER = (inch(8.5), inch(11))
A4 = (mm(210), mm(297))


class Sheet:
    def __init__(self, name, page, cols, rows, w, h, x0, y0, dx, dy, margin, unit):
        u = inch if unit == "in" else mm
        self.name, self.page, self.cols, self.rows = name, page, cols, rows
        self.w, self.h, self.x0, self.y0 = u(w), u(h), u(x0), u(y0)
        self.dx, self.dy, self.margin = u(dx), u(dy), u(margin)

    def count(self):
        return self.cols * self.rows

    def label(self, k, off=(0, 0)):
        """Label k (0-based, across then down): x, y, w, h."""
        c, r = k % self.cols, k // self.cols
        return (self.x0 + c * self.dx + off[0], self.y0 + r * self.dy + off[1], self.w, self.h)

    def text_area(self, k, off=(0, 0)):
        x, y, w, h = self.label(k, off)
        m = self.margin
        return (x + m, y + m, w - 2 * m, h - 2 * m)


def same_as(s, name):
    """The same sheet sold under another part number."""
    other = copy.copy(s)
    other.name = name
    return other


# Label size, number across and down, side and top margin to the first
# label, horizontal and vertical pitch, as published; the text margin is
# the program's choice for each sheet.
LETTER_SHEETS = [
    Sheet("avery-5160", LETTER, 3, 10, 2.625, 1, 0.1875, 0.5, 2.75, 1, 0.1, "in"),
    Sheet("avery-5161", LETTER, 2, 10, 4, 1, 0.15625, 0.5, 4.1875, 1, 0.1, "in"),
    Sheet("avery-5162", LETTER, 2, 7, 4, 4 / 3, 0.15625, 5 / 6, 4.1875, 4 / 3, 0.1, "in"),
    Sheet("avery-5163", LETTER, 2, 5, 4, 2, 0.15625, 0.5, 4.1875, 2, 0.125, "in"),
    Sheet("avery-5164", LETTER, 2, 3, 4, 10 / 3, 0.15625, 0.5, 4.1875, 10 / 3, 0.125, "in"),
    Sheet("avery-5167", LETTER, 4, 20, 1.75, 0.5, 0.28125, 0.5, 2.0625, 0.5, 0.0625, "in"),
    Sheet("avery-5195", LETTER, 4, 15, 1.75, 2 / 3, 0.28125, 0.5, 2.0625, 2 / 3, 0.0625, "in"),
]
A4_SHEETS = [
    Sheet("avery-l7160", A4, 3, 7, 63.5, 38.1, 7.21, 15.15, 66.04, 38.1, 2.5, "mm"),
    Sheet("avery-l7161", A4, 3, 6, 63.5, 46.6, 7.21, 8.7, 66.04, 46.6, 2.5, "mm"),
    Sheet("avery-l7162", A4, 2, 8, 99.1, 33.9, 4.65, 12.9, 101.6, 33.9, 2.5, "mm"),
    Sheet("avery-l7163", A4, 2, 7, 99.1, 38.1, 4.65, 15.15, 101.6, 38.1, 2.5, "mm"),
    Sheet("avery-l7165", A4, 2, 4, 99.1, 67.7, 4.65, 13.1, 101.6, 67.7, 3, "mm"),
    Sheet("avery-l7651", A4, 5, 13, 38.1, 21.2, 4.67, 10.9, 40.64, 21.2, 1.5, "mm"),
]
HERMA_70X36 = Sheet("zweckform-3475", A4, 3, 8, 70, 36, 0, 4.5, 70, 36, 5, "mm")
# Avery's inkjet parts are its laser sheets: 5160 is 8160, L7160 is J8160.
SHEETS = (LETTER_SHEETS + [same_as(s, s.name.replace("avery-5", "avery-8")) for s in LETTER_SHEETS] +
          A4_SHEETS + [same_as(s, s.name.replace("avery-l7", "avery-j8")) for s in A4_SHEETS] +
          [HERMA_70X36, same_as(HERMA_70X36, "a4-70x36")])


def sheet(name):
    return next(s for s in SHEETS if s.name == name)


# ---- the test's own run ----------------------------------------------------

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)
    return ok


def finish(name):
    if failures:
        print("FAILED: %s, %d checks" % (name, len(failures)))
        sys.exit(1)
    print("PASS:", name)
    sys.exit(0)


def need_tools():
    for tool in ("pdftotext", "pdfinfo", "pdffonts", "pdftoppm"):
        if shutil.which(tool) is None:
            print("SKIP: %s is not installed (poppler-utils)" % tool)
            sys.exit(77)


class Work:
    """A fresh folder with its own settings folder; gone at the end."""

    def __init__(self, quorbel):
        need_tools()
        self.quorbel = os.path.realpath(quorbel)
        self.dir = tempfile.mkdtemp(prefix="quorbel-pages-")
        self.config = os.path.join(self.dir, "config")
        os.makedirs(os.path.join(self.config, "quorbel"))
        self.env = dict(os.environ)
        self.env["XDG_CONFIG_HOME"] = self.config
        self.env["LC_ALL"] = "C.UTF-8"
        self.env.pop("PAPERSIZE", None)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        shutil.rmtree(self.dir, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.dir, name)

    def settings(self, text):
        with open(os.path.join(self.config, "quorbel", "quorbel.conf"), "w") as f:
            f.write(text)

    def run(self, *args, env=None, preexec=None):
        e = dict(self.env)
        e.update(env or {})
        p = subprocess.run([self.quorbel] + list(args), cwd=self.dir, env=e, capture_output=True, text=True,
                           preexec_fn=preexec, timeout=120)
        return p.returncode, p.stdout, p.stderr


# ---- the list ----------------------------------------------------------------

FIELDS = [("last", 20), ("first", 20), ("middle", 20), ("address", 40), ("city", 20), ("state", 2),
          ("zip", 5), ("phone", 13), ("birthday", 10), ("notes", 40)]


def record(last="", first="", middle="", address="", city="", state="", zip="", categories=0, **rest):
    values = dict(last=last, first=first, middle=middle, address=address, city=city, state=state, zip=zip)
    values.update(rest)
    out = b""
    for name, width in FIELDS:
        raw = values.get(name, "")
        b = raw if isinstance(raw, bytes) else raw.encode("cp437")
        assert len(b) <= width, (name, raw)
        out += b + b"\0" * (width - len(b))
    out += bytes([categories, 0])
    assert len(out) == 192
    return out


def write_list(folder, records, categories=()):
    """QUORBEL.DAT: the header block (count, stamp, record size, eight
    category names of 10 bytes), then one block a record."""
    names = b"".join(n.encode("cp437")[:10].ljust(10, b"\0") for n in (list(categories) + [""] * 8)[:8])
    header = struct.pack("<HBBHBBH", len(records), 22, 12, 2026, 30, 9, 192) + names
    header += b"\0" * (192 - len(header))
    with open(os.path.join(folder, "QUORBEL.DAT"), "wb") as f:
        f.write(header + b"".join(records))


# ---- reading the PDF ------------------------------------------------------------

XHTML = "{http://www.w3.org/1999/xhtml}"


def layout_pages(pdf):
    """The page elements of pdftotext's -bbox-layout XHTML."""
    out = subprocess.run(["pdftotext", "-bbox-layout", pdf, "-"], capture_output=True, check=True).stdout
    return ET.fromstring(out).iter(XHTML + "page")


def box(text, element):
    """(text, xMin, yMin, xMax, yMax) of a word or line element."""
    return (text,) + tuple(float(element.get(k)) for k in ("xMin", "yMin", "xMax", "yMax"))


def pages(pdf):
    """Per page: (width, height, words), each word (text, xMin, yMin, xMax, yMax)."""
    result = []
    for page in layout_pages(pdf):
        words = []
        for w in page.iter(XHTML + "word"):
            words.append(box(w.text or "", w))
        result.append((float(page.get("width")), float(page.get("height")), words))
    return result


def lines(pdf):
    """Per page: the lines, each (text, xMin, yMin, xMax, yMax), top to bottom."""
    result = []
    for page in layout_pages(pdf):
        found = []
        for line in page.iter(XHTML + "line"):
            text = " ".join(w.text or "" for w in line.iter(XHTML + "word"))
            found.append(box(text, line))
        found.sort(key=lambda l: (round(l[2], 1), l[1]))
        result.append(found)
    return result


def info(pdf):
    out = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True, check=True).stdout
    d = {}
    for line in out.splitlines():
        if ":" in line:
            k, v = line.split(":", 1)
            d[k.strip()] = v.strip()
    return d


def page_size(pdf):
    size = info(pdf)["Page size"].split()
    return float(size[0]), float(size[2])


def fonts(pdf):
    """(name, embedded) of every font."""
    out = subprocess.run(["pdffonts", pdf], capture_output=True, text=True, check=True).stdout.splitlines()[2:]
    result = []
    for line in out:
        parts = line.split()
        # name, type words..., encoding, emb, sub, uni, object, id
        result.append((parts[0], parts[-5] == "yes"))
    return result


def render(pdf, page, dpi):
    """Page `page` (1-based) in grey: (width, height, rows of bytes)."""
    base = tempfile.mktemp(prefix="quorbel-render-")
    subprocess.run(["pdftoppm", "-gray", "-r", str(dpi), "-f", str(page), "-l", str(page), "-singlefile", pdf, base],
                   check=True)
    with open(base + ".pgm", "rb") as f:
        data = f.read()
    os.remove(base + ".pgm")
    # P5, width height, maxval, then the bytes.
    fields = []
    i = 0
    while len(fields) < 4:
        while data[i:i + 1].isspace():
            i += 1
        j = i
        while not data[j:j + 1].isspace():
            j += 1
        fields.append(data[i:j])
        i = j
    i += 1
    w, h = int(fields[1]), int(fields[2])
    return w, h, [data[i + r * w:i + (r + 1) * w] for r in range(h)]


def darkest(image, x_pt, y_pt, dpi, reach=1):
    """The darkest pixel within `reach` pixels of the point (in points)."""
    w, h, rows = image
    px, py = int(round(x_pt * dpi / 72.0)), int(round(y_pt * dpi / 72.0))
    best = 255
    for y in range(max(0, py - reach), min(h, py + reach + 1)):
        for x in range(max(0, px - reach), min(w, px + reach + 1)):
            best = min(best, rows[y][x])
    return best


def inside(word, rect, slack=0.1):
    _, x0, y0, x1, y1 = word
    rx, ry, rw, rh = rect
    return x0 >= rx - slack and y0 >= ry - slack and x1 <= rx + rw + slack and y1 <= ry + rh + slack


def centre_in(word, rect):
    _, x0, y0, x1, y1 = word
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    rx, ry, rw, rh = rect
    return rx <= cx <= rx + rw and ry <= cy <= ry + rh
