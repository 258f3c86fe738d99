"""Every built-in sheet, a full first page: each label's three lines inside
that label's rectangle inset by the margin, in label order (across, then
down); the page size as published; every font embedded. Also what
`quorbel sheets` lists."""

import subprocess
import sys

from pdfcheck import *

with Work(sys.argv[1]) as work:
    for s in SHEETS:
        n = s.count()
        # Every line of label k carries the token Rk, so that each word
        # can be told apart; one label more starts a second page.
        records = [record(last="R%02d" % k, first="Ann", middle="Lee", address="R%02d Elm Street" % k,
                          city="R%02dville" % k, state="IL", zip="%05d" % k) for k in range(n + 1)]
        write_list(work.dir, records)
        pdf = work.path(s.name + ".pdf")
        status, _, err = work.run("labels", "--sheet", s.name, "-o", pdf)
        if not check(status == 0, "%s: exit status %d: %s" % (s.name, status, err)):
            continue
        check("text cut" not in err, "%s: a label was cut: %s" % (s.name, err))
        width, height = page_size(pdf)
        check(abs(width - s.page[0]) < 0.01 and abs(height - s.page[1]) < 0.01,
              "%s: page %.3f x %.3f, not %.3f x %.3f" % (s.name, width, height, s.page[0], s.page[1]))
        check(info(pdf)["Pages"] == "2", "%s: %s pages, not 2" % (s.name, info(pdf)["Pages"]))
        found = fonts(pdf)
        check(found and all(e for _, e in found), "%s: fonts not embedded: %s" % (s.name, found))
        check(all("DejaVuSans" in f for f, _ in found), "%s: fonts other than DejaVu Sans: %s" % (s.name, found))

        words = pages(pdf)[0][2]
        seen = [0] * n
        for word in words:
            home = [k for k in range(n) if centre_in(word, s.label(k))]
            if not check(len(home) == 1, "%s: word %r at %s is on no label" % (s.name, word[0], word[1:])):
                continue
            k = home[0]
            check(inside(word, s.text_area(k)),
                  "%s: word %r of label %d reaches past the margin: %s, area %s" %
                  (s.name, word[0], k + 1, word[1:], s.text_area(k)))
            if word[0].startswith("R") and word[0][1:3].isdigit():
                check(word[0][1:3] == "%02d" % k, "%s: record R%s on label %d" % (s.name, word[0][1:3], k + 1))
            seen[k] += 1
        # "R00, Ann Lee", "R00 Elm Street", "R00ville, IL  00000": three words each.
        check(all(c == 9 for c in seen), "%s: words on each label: %s" % (s.name, seen))

    status, out, err = work.run("sheets")
    check(status == 0, "sheets: exit status %d" % status)
    rows = {l.split()[0]: l for l in out.splitlines()[1:]}
    for s in SHEETS:
        check(s.name in rows, "sheets: %s is not listed" % s.name)
    check("3 x 10" in rows.get("avery-5160", "") and "2.625 x 1 in" in rows.get("avery-5160", ""),
          "sheets: avery-5160 is listed as %r" % rows.get("avery-5160"))
    check("A4" in rows.get("avery-l7160", "") and "63.5 x 38.1 mm" in rows.get("avery-l7160", ""),
          "sheets: avery-l7160 is listed as %r" % rows.get("avery-l7160"))

    # The program links none of the page libraries; they come with the page
    # module, which only drawing opens. LD_DEBUG=libs has the dynamic
    # loader name every library it loads.
    linked = subprocess.run(["ldd", work.quorbel], capture_output=True, text=True).stdout
    for lib in ("libcairo", "libpango", "libcups", "libgnutls", "libkrb5", "libavahi", "libfontconfig"):
        check(lib not in linked, "the program links %s" % lib)

    def loaded(*args):
        _, _, err = work.run(*args, env={"LD_DEBUG": "libs"})
        return {l.split("calling init: ")[1].rsplit("/", 1)[-1] for l in err.splitlines() if "calling init: " in l}

    listing = loaded("sheets")
    check(not any(n.startswith(("libcairo", "libpango", "quorbel-pages")) for n in listing),
          "quorbel sheets loads %s" % sorted(listing))
    drawing = loaded("labels", "--sheet", "avery-5160", "-o", "lazy.pdf")
    check({"quorbel-pages.so", "libcairo.so.2"} <= drawing and any(n.startswith("libpangocairo") for n in drawing),
          "drawing does not load the page module with cairo and pango: %s" % sorted(drawing))

finish("sheets")
