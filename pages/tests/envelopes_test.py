"""Envelopes: one landscape page a record; the recipient in natural order
as a left-aligned block in the lower right half, clear of the bar-code
strip; the sender's lines in the top-left corner, from the settings or
from --from N."""

import sys

from pdfcheck import *

SIZES = {"10": (inch(9.5), inch(4.125)), "dl": (mm(220), mm(110)), "c5": (mm(229), mm(162)),
         "c6": (mm(162), mm(114))}

with Work(sys.argv[1]) as work:
    write_list(work.dir, [
        record(last="Smith", first="John", middle="Quincy", address="12 Elm St", city="Springfield", state="IL",
               zip="62704", categories=1),
        record(last="Jones", middle="Lee", address="9 Oak Ave", city="Rome", zip="00100", categories=2),
        record(last="Brown", first="Ann", address="4 Pine Rd", city="Salem", state="OR", zip="97301", categories=1),
    ], ["Family", "Work"])
    work.settings("sender = Quorbel Users\nsender = 1 Main Street\nsender = Anytown, NY  10001\n")

    for size, (W, H) in SIZES.items():
        pdf = work.path("env-%s.pdf" % size)
        status, _, err = work.run("envelopes", "--size", size, "-o", pdf)
        check(status == 0, "--size %s: exit status %d: %s" % (size, status, err))
        w, h = page_size(pdf)
        check(abs(w - W) < 0.01 and abs(h - H) < 0.01, "--size %s: page %s, not %s" % (size, (w, h), (W, H)))
        check(all(e for _, e in fonts(pdf)), "--size %s: a font is not embedded" % size)
        want = [["John Quincy Smith", "12 Elm St", "Springfield, IL 62704"],
                ["Lee Jones", "9 Oak Ave", "Rome 00100"],
                ["Ann Brown", "4 Pine Rd", "Salem, OR 97301"]]
        got = lines(pdf)
        check(len(got) == 3, "--size %s: %d pages" % (size, len(got)))
        for page, (found, recipient) in enumerate(zip(got, want)):
            sender = [l for l in found if l[1] < W / 2 and l[2] < H / 3]
            to = [l for l in found if l not in sender]
            check([l[0] for l in sender] == ["Quorbel Users", "1 Main Street", "Anytown, NY 10001"],
                  "--size %s page %d: the sender reads %s" % (size, page + 1, [l[0] for l in sender]))
            check([l[0] for l in to] == recipient,
                  "--size %s page %d: the recipient reads %s" % (size, page + 1, [l[0] for l in to]))
            check(all(l[1] <= mm(15) and l[2] <= mm(15) + 12 * 1.2 * 3 for l in sender),
                  "--size %s: the sender is not in the corner: %s" % (size, sender))
            # One left edge, lines top to bottom, in the lower right half,
            # above the 5/8 inch strip along the bottom.
            if to:
                check(max(l[1] for l in to) - min(l[1] for l in to) < 0.01,
                      "--size %s: the recipient's lines are not left-aligned: %s" % (size, to))
                check(all(l[1] > 0.4 * W and l[3] < W - mm(10) for l in to),
                      "--size %s: the recipient is not in the right half: %s" % (size, to))
                check(all(l[2] > 0.4 * H and l[4] < H - inch(0.625) for l in to),
                      "--size %s: the recipient is not in the lower half, clear of the strip: %s" % (size, to))
                check([l[2] for l in to] == sorted(l[2] for l in to), "--size %s: lines out of order" % size)

    # --from 3: record 3 is the sender; --category Work: only record 2.
    status, _, err = work.run("envelopes", "--size", "dl", "--from", "3", "--category", "Work", "-o", "from.pdf")
    check(status == 0, "--from: exit status %d: %s" % (status, err))
    got = lines(work.path("from.pdf"))
    check(len(got) == 1, "--category Work: %d pages" % len(got))
    texts = [l[0] for l in got[0]]
    check(texts[:3] == ["Ann Brown", "4 Pine Rd", "Salem, OR 97301"] and texts[3:] == ["Lee Jones", "9 Oak Ave", "Rome 00100"],
          "--from 3: the envelope reads %s" % texts)
    # The settings' envelope size; without a sender nothing stands in the corner.
    work.settings("envelope = c6\n")
    status, _, err = work.run("envelopes", "--record", "1", "-o", "c6.pdf")
    check(status == 0, "envelope = c6: exit status %d: %s" % (status, err))
    w, h = page_size(work.path("c6.pdf"))
    check(abs(w - mm(162)) < 0.01 and abs(h - mm(114)) < 0.01, "envelope = c6: page %s" % ((w, h),))
    check([l[0] for l in lines(work.path("c6.pdf"))[0]] == ["John Quincy Smith", "12 Elm St", "Springfield, IL 62704"],
          "without a sender: %s" % lines(work.path("c6.pdf"))[0])

finish("envelopes")
