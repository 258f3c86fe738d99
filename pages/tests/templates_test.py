"""glabels templates from a fixture written here, in the user's own
template folder ($XDG_CONFIG_HOME/libglabels/templates, where glabels
saves them): a rectangular and a round label found by brand and part and
printed inside their labels; `quorbel sheets` lists them; a malformed file
is an error that names it, and nothing is written."""

import math
import os
import sys

from pdfcheck import *

FIXTURE = """<?xml version="1.0"?>
<Glabels-templates>
  <Template brand="Testco" part="T-1" size="US-Letter" _description="Test rectangles">
    <Meta category="label"/>
    <Label-rectangle id="0" width="3in" height="2in" round="0.25in" x_waste="0" y_waste="0">
      <Markup-margin size="0.125in"/>
      <Layout nx="2" ny="3" x0="1in" y0="1in" dx="3.5in" dy="3in"/>
    </Label-rectangle>
  </Template>
  <Template brand="Testco" part="T-2" size="A4" _description="Test circles">
    <Label-round id="0" radius="30mm" waste="0">
      <Markup-margin size="2mm"/>
      <Layout nx="2" ny="2" x0="20mm" y0="20mm" dx="80mm" dy="80mm"/>
    </Label-round>
  </Template>
  <Template brand="Testco" part="T-3" equiv="T-2"/>
</Glabels-templates>
"""

with Work(sys.argv[1]) as work:
    folder = os.path.join(work.config, "libglabels", "templates")
    os.makedirs(folder)
    with open(os.path.join(folder, "fixture.template"), "w") as f:
        f.write(FIXTURE)
    records = [record(last="R%d" % k, first="Ann", address="%d Elm St" % k, city="Town", state="IL", zip="62704")
               for k in range(6)]
    write_list(work.dir, records)

    # The rectangles: six labels on one Letter page, each inside its rectangle.
    rect = Sheet("testco-t-1", LETTER, 2, 3, 3, 2, 1, 1, 3.5, 3, 0.125, "in")
    status, _, err = work.run("labels", "--sheet", "Testco-T-1", "-o", "rect.pdf")
    check(status == 0, "testco-t-1: exit status %d: %s" % (status, err))
    check(page_size(work.path("rect.pdf")) == LETTER, "testco-t-1: page size %s" % (page_size(work.path("rect.pdf")),))
    words = pages(work.path("rect.pdf"))[0][2]
    check(len(words) == 6 * 8, "testco-t-1: %d words" % len(words))
    for w in words:
        home = [k for k in range(6) if centre_in(w, rect.label(k))]
        if check(len(home) == 1, "testco-t-1: %r on no label" % w[0]):
            check(inside(w, rect.text_area(home[0])), "testco-t-1: %r past the margin of label %d" % (w[0], home[0] + 1))
            if w[0].startswith("R") and w[0][1:2].isdigit():
                check(w[0][1] == str(home[0]), "testco-t-1: record %s on label %d" % (w[0], home[0] + 1))

    # The circles (and their equivalent part): four labels on an A4 page,
    # every word's corners inside the circle, within the margin.
    for name in ("testco-t-2", "testco-t-3"):
        pdf = work.path(name + ".pdf")
        status, _, err = work.run("labels", "--sheet", name, "-o", pdf)
        check(status == 0, "%s: exit status %d: %s" % (name, status, err))
        w_, h_ = page_size(pdf)
        check(abs(w_ - A4[0]) < 0.01 and abs(h_ - A4[1]) < 0.01, "%s: page size %s" % (name, (w_, h_)))
        p = pages(pdf)
        check(len(p) == 2, "%s: %d pages for six records on four labels" % (name, len(p)))
        words = p[0][2]
        check(len(words) == 4 * 8, "%s: %d words on page 1" % (name, len(words)))
        r = mm(30)
        for w in words:
            centres = [(mm(20) + c * mm(80) + r, mm(20) + row * mm(80) + r) for row in range(2) for c in range(2)]
            cx, cy = min(centres, key=lambda c: math.hypot((w[1] + w[3]) / 2 - c[0], (w[2] + w[4]) / 2 - c[1]))
            far = max(math.hypot(x - cx, y - cy) for x in (w[1], w[3]) for y in (w[2], w[4]))
            check(far <= r - mm(2) + 0.1, "%s: %r reaches %.2f pt from the centre, past %.2f" % (name, w[0], far, r - mm(2)))

    status, out, err = work.run("sheets")
    listed = {l.split()[0]: l for l in out.splitlines()[1:]}
    check("2 x 3" in listed.get("testco-t-1", "") and "3 x 2 in" in listed.get("testco-t-1", ""),
          "sheets: testco-t-1 listed as %r" % listed.get("testco-t-1"))
    check("60 mm round" in listed.get("testco-t-2", ""), "sheets: testco-t-2 listed as %r" % listed.get("testco-t-2"))

    # A malformed file: the error names the file and its line; no output.
    with open(os.path.join(folder, "fixture.template"), "w") as f:
        f.write(FIXTURE.replace("</Label-round>", "</Label-rectangle>"))
    status, _, err = work.run("labels", "--sheet", "testco-t-1", "-o", "bad.pdf")
    check(status == 1, "malformed: exit status %d" % status)
    check("fixture.template:14: not well-formed XML" in err, "malformed: the message is %r" % err)
    check(not os.path.exists(work.path("bad.pdf")), "malformed: a file was written")
    check(sorted(os.listdir(work.dir)) == ["QUORBEL.DAT", "config", "rect.pdf", "testco-t-2.pdf", "testco-t-3.pdf"],
          "malformed: the folder holds %s" % sorted(os.listdir(work.dir)))
    # The built-in sheets do not need the templates.
    status, _, err = work.run("labels", "--sheet", "avery-5160", "-o", "builtin.pdf")
    check(status == 0, "built-in beside a malformed template file: exit status %d: %s" % (status, err))

# quorbel sheets TEXT: only the sheets that match, with size, grid and label size.
with Work(sys.argv[1]) as work:
    status, out, err = work.run("sheets", "Avery 5160")
    rows = out.splitlines()[1:]
    check(status == 0 and len(rows) == 1 and rows[0].split()[:5] == ["avery-5160", "Letter", "3", "x", "10"] and
          "2.625 x 1 in" in rows[0], "sheets \"Avery 5160\": %d %r %s" % (status, out, err))
    status, out, err = work.run("sheets", "L7160")
    check(status == 0 and [r.split()[0] for r in out.splitlines()[1:]] == ["avery-l7160"], "sheets L7160: %r" % out)
    status, out, err = work.run("sheets", "nosuchsheet")
    check(status == 1 and "no sheet matches" in err, "sheets nosuchsheet: %d %s" % (status, err))

finish("templates")
