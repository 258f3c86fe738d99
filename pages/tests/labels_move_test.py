"""--first, --offset, --outline and --copies with --record move and draw
what they say, read back from the PDF and from a picture of its page."""

import sys

from pdfcheck import *

DPI = 144

s = sheet("avery-5160")


def labels_of(words):
    """Label index (0-based) of each record token Rnn found on a page."""
    where = {}
    for w in words:
        if w[0].startswith("R") and w[0][1:3].isdigit():
            home = [k for k in range(s.count()) if centre_in(w, s.label(k))]
            where.setdefault(w[0][1:3], set()).update(home)
    return where


with Work(sys.argv[1]) as work:
    records = [record(last="R%02d" % k, first="Ann", address="R%02d Elm Street" % k, city="Town", state="IL",
                      zip="62704") for k in range(1, 4)]
    write_list(work.dir, records)

    # --first 5: records 1 to 3 on labels 5, 6 and 7.
    status, _, err = work.run("labels", "--sheet", "avery-5160", "--first", "5", "-o", "first.pdf")
    check(status == 0, "--first 5: exit status %d: %s" % (status, err))
    where = labels_of(pages(work.path("first.pdf"))[0][2])
    check(where == {"01": {4}, "02": {5}, "03": {6}}, "--first 5: records on labels %s" % where)

    # --first 30: the last label of sheet one, then sheet two from its first.
    status, _, err = work.run("labels", "--sheet", "avery-5160", "--first", "30", "-o", "last.pdf")
    check(status == 0, "--first 30: exit status %d: %s" % (status, err))
    p = pages(work.path("last.pdf"))
    check(len(p) == 2, "--first 30: %d pages" % len(p))
    check(labels_of(p[0][2]) == {"01": {29}}, "--first 30: page 1 holds %s" % labels_of(p[0][2]))
    check(labels_of(p[1][2]) == {"02": {0}, "03": {1}}, "--first 30: page 2 holds %s" % labels_of(p[1][2]))

    # --copies 4 --record 2: four labels of record 2, from the first label on.
    status, _, err = work.run("labels", "--sheet", "avery-5160", "--record", "2", "--copies", "4", "-o", "copies.pdf")
    check(status == 0, "--copies: exit status %d: %s" % (status, err))
    where = labels_of(pages(work.path("copies.pdf"))[0][2])
    check(where == {"02": {0, 1, 2, 3}}, "--copies 4 --record 2: records on labels %s" % where)

    # --offset moves every word by exactly X right and Y down.
    status, _, err = work.run("labels", "--sheet", "avery-5160", "-o", "plain.pdf")
    plain = pages(work.path("plain.pdf"))[0][2]
    for offset, (dx, dy) in (("1.5mm,-0.5mm", (mm(1.5), mm(-0.5))), ("0.05in,0", (3.6, 0)), ("-2pt,1cm", (-2, mm(10)))):
        status, _, err = work.run("labels", "--sheet", "avery-5160", "--offset", offset, "-o", "moved.pdf")
        check(status == 0, "--offset %s: exit status %d: %s" % (offset, status, err))
        moved = pages(work.path("moved.pdf"))[0][2]
        check(len(moved) == len(plain), "--offset %s: %d words, not %d" % (offset, len(moved), len(plain)))
        for a, b in zip(plain, moved):
            ok = a[0] == b[0] and all(abs(b[i] - a[i] - d) < 0.01 for i, d in ((1, dx), (2, dy), (3, dx), (4, dy)))
            check(ok, "--offset %s: %r moved from %s to %s" % (offset, a[0], a[1:], b[1:]))
    # The settings' offset, and the command line's over it.
    work.settings("offset = 1.5mm,-0.5mm\n")
    work.run("labels", "--sheet", "avery-5160", "-o", "moved.pdf")
    first = pages(work.path("moved.pdf"))[0][2][0]
    check(abs(first[1] - plain[0][1] - mm(1.5)) < 0.01, "the settings' offset: %s from %s" % (first[1:], plain[0][1:]))
    work.run("labels", "--sheet", "avery-5160", "--offset", "0,0", "-o", "moved.pdf")
    first = pages(work.path("moved.pdf"))[0][2][0]
    check(abs(first[1] - plain[0][1]) < 0.01, "--offset 0,0 over the settings: %s" % (first[1:],))
    work.settings("")

    # --outline: a line along every label's edge; none without it; it moves
    # with the offset. Points halfway along each edge, and one in the gap
    # beside each label, which stays white.
    def edges(image, off=(0, 0)):
        dark = 0
        gap_dark = 0
        for k in range(s.count()):
            x, y, w, h = s.label(k, off)
            for px, py in ((x + w / 2, y), (x + w / 2, y + h), (x, y + h / 2), (x + w, y + h / 2)):
                if darkest(image, px, py, DPI) < 160:
                    dark += 1
            if darkest(image, x + w + 4.5, y + h / 2, DPI) < 250:
                gap_dark += 1
        return dark, gap_dark

    status, _, err = work.run("labels", "--sheet", "avery-5160", "--outline", "-o", "outline.pdf")
    check(status == 0, "--outline: exit status %d: %s" % (status, err))
    dark, gap = edges(render(work.path("outline.pdf"), 1, DPI))
    check(dark == 4 * s.count(), "--outline: %d of %d edge points drawn" % (dark, 4 * s.count()))
    check(gap == 0, "--outline: %d gaps between labels not white" % gap)
    dark, _ = edges(render(work.path("plain.pdf"), 1, DPI))
    check(dark == 0, "without --outline: %d edge points drawn" % dark)
    status, _, err = work.run("labels", "--sheet", "avery-5160", "--outline", "--offset", "2mm,1mm", "-o", "o2.pdf")
    dark, _ = edges(render(work.path("o2.pdf"), 1, DPI), (mm(2), mm(1)))
    check(dark == 4 * s.count(), "--outline --offset: %d of %d moved edge points drawn" % (dark, 4 * s.count()))

    # -o FILE.png: a picture of page one.
    status, _, err = work.run("labels", "--sheet", "avery-5160", "--outline", "-o", "preview.png")
    check(status == 0, "-o png: exit status %d: %s" % (status, err))
    with open(work.path("preview.png"), "rb") as f:
        head = f.read(24)
    check(head[:8] == b"\x89PNG\r\n\x1a\n", "-o png: not a PNG")
    w, h = int.from_bytes(head[16:20], "big"), int.from_bytes(head[20:24], "big")
    check((w, h) == (1275, 1650), "-o png: %d x %d pixels, not Letter at 150 dpi" % (w, h))

finish("labels_move")
