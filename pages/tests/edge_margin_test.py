"""Text at the paper's edge: a template whose markup margin is 0 (a small
one of the test's own in the user's template folder, and glabels-data's
zweckform-3474 where it is installed) still keeps every word at least
1.5 mm inside its label, and the run warns, without refusing, that text
falls inside the usual 4 mm a printer cannot print; a sheet whose text is
clear of it gets no warning."""

import os
import sys

from pdfcheck import *

FIXTURE = """<?xml version="1.0"?>
<Glabels-templates>
  <Template brand="Testco" part="Z-0" size="A4" _description="Edge to edge">
    <Label-rectangle id="0" width="105mm" height="74.25mm" round="0">
      <Markup-margin size="0"/>
      <Layout nx="2" ny="4" x0="0" y0="0" dx="105mm" dy="74.25mm"/>
    </Label-rectangle>
  </Template>
</Glabels-templates>
"""
LEAST = mm(1.5)

with Work(sys.argv[1]) as work:
    folder = os.path.join(work.config, "libglabels", "templates")
    os.makedirs(folder)
    with open(os.path.join(folder, "edge.template"), "w") as f:
        f.write(FIXTURE)
    write_list(work.dir, [record(last="Edge%02d" % k, first="Ann", address="%d Elm St" % k, city="Town", state="IL",
                                 zip="62704") for k in range(24)])

    sheets = [Sheet("testco-z-0", A4, 2, 4, 105, 74.25, 0, 0, 105, 74.25, 1.5, "mm")]
    if os.path.exists("/usr/share/libglabels-3.0/templates/zweckform-iso-templates.xml"):
        sheets.append(Sheet("zweckform-3474", A4, 3, 8, 70, 37, 0, 0, 70, 37, 1.5, "mm"))
    else:
        print("note: glabels-data is not installed; zweckform-3474 is not tried")
    for s in sheets:
        pdf = work.path(s.name + ".pdf")
        status, _, err = work.run("labels", "--sheet", s.name, "-o", pdf)
        check(status == 0, "%s: exit status %d: %s" % (s.name, status, err))
        check("warning: text on %s falls inside the usual unprintable margin: 1.5 mm from the left edge (4.0 mm)"
              % s.name in err, "%s: no warning of the unprintable margin: %s" % (s.name, err))
        words = pages(pdf)[0][2]
        check(len(words) >= 8 * min(s.count(), 24), "%s: %d words" % (s.name, len(words)))
        for w in words:
            home = [k for k in range(s.count()) if centre_in(w, s.label(k))]
            if check(len(home) == 1, "%s: %r on no label" % (s.name, w[0])):
                x, y, lw, lh = s.label(home[0])
                least = min(w[1] - x, w[2] - y, x + lw - w[3], y + lh - w[4])
                check(least >= LEAST - 0.05, "%s: %r %.2f mm from the edge of label %d" %
                      (s.name, w[0], least / PT_PER_MM, home[0] + 1))

    status, _, err = work.run("labels", "--sheet", "avery-l7160", "-o", work.path("clear.pdf"))
    check(status == 0 and "warning" not in err, "avery-l7160: %d %s" % (status, err))

finish("edge_margin")
