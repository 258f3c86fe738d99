"""Every field at its full width, on the widest label and on the narrowest:
the text shrinks to fit and stays inside; where even the smallest size is
too wide, the line is cut at a character boundary and the record named."""

import sys

from pdfcheck import *

FULL = dict(last="ABCDEFGHIJKLMNOPQRST", first="UVWXYZABCDEFGHIJKLMN", middle="OPQRSTUVWXYZABCDEFGH",
            address="1234 ABCDEFGHIJKLMNOPQRSTUVWXYZ ABCDEFGH", city="IJKLMNOPQRSTUVWXYZAB", state="CD",
            zip="98765")
# The label's three lines: 20 + 20 + 20 letters of name take only the
# middle name's initial.
WANT = ["ABCDEFGHIJKLMNOPQRST, UVWXYZABCDEFGHIJKLMN O.", FULL["address"], "IJKLMNOPQRSTUVWXYZAB, CD 98765"]
# A line of 11 point DejaVu Sans, the size labels start at, is this tall.
FULL_SIZE_LINE = 11 * 1.164

with Work(sys.argv[1]) as work:
    write_list(work.dir, [record(**FULL), record(last="Short", first="Al", address="1 Way", city="Rome",
                                                 state="GA", zip="30161")])
    for name, cut in (("avery-5163", False), ("avery-l7651", True)):
        s = sheet(name)
        pdf = work.path(name + ".pdf")
        status, _, err = work.run("labels", "--sheet", name, "-o", pdf)
        check(status == 0, "%s: exit status %d: %s" % (name, status, err))
        reported = "record 1 (ABCDEFGHIJKLMNOPQRST): text cut to fit its label" in err
        check(reported == cut, "%s: the cut record %s reported: %s" % (name, "not" if cut else "", err))
        check("record 2" not in err, "%s: the short record was reported: %s" % (name, err))
        words = pages(pdf)[0][2]
        for w in words:
            check(inside(w, s.text_area(0)) or inside(w, s.text_area(1)),
                  "%s: word %r at %s is outside its label's text area" % (name, w[0], w[1:]))
        full = [l for l in lines(pdf)[0] if centre_in(("",) + l[1:], s.label(0))]
        check(len(full) == 3, "%s: %d lines on the full label" % (name, len(full)))
        for got, want in zip(full, WANT):
            height = got[4] - got[2]
            check(height < FULL_SIZE_LINE * 0.95, "%s: %r not shrunk (line %.2f pt tall)" % (name, got[0], height))
            check(height > 6 * 1.164 - 0.05, "%s: %r below 6 points (line %.2f pt tall)" % (name, got[0], height))
            # Word breaks may differ in the text poppler gives; compare without blanks.
            g, w = got[0].replace(" ", ""), want.replace(" ", "")
            if cut:
                check(w.startswith(g) and len(g) > 0, "%s: %r is not %r cut" % (name, got[0], want))
            else:
                check(g == w, "%s: %r is not %r" % (name, got[0], want))
        if cut:
            check(any(len(g[0].replace(" ", "")) < len(w.replace(" ", "")) for g, w in zip(full, WANT)),
                  "%s: no line was cut" % name)
        short = [l for l in lines(pdf)[0] if centre_in(("",) + l[1:], s.label(1))]
        check([l[0] for l in short] == ["Short, Al", "1 Way", "Rome, GA 30161"],
              "%s: the short label reads %s" % (name, [l[0] for l in short]))
        check(all(abs(l[4] - l[2] - FULL_SIZE_LINE) < 0.1 for l in short) or name == "avery-l7651",
              "%s: the short label is not at full size" % name)

finish("full_width")
