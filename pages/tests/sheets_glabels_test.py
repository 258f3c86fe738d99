"""Every built-in sheet against the glabels template of the same part, read
here from glabels-data's files with Python's own XML parser: the columns,
rows and label size `quorbel sheets` lists; the page size from pdfinfo; the
columns and rows, the first label's corner, the pitch, the label size and
the corner radius measured on a picture of an --outline page. Each figure
within 0.2 mm.

Where glabels' own template of the part is known to be off, the figure is
held against another maker's copy of the same sheet in glabels-data, and
the table says why."""

import math
import os
import re
import sys
import xml.etree.ElementTree as ET

from pdfcheck import *

TEMPLATES = "/usr/share/libglabels-3.0/templates"
DPI = 600
TOLERANCE = mm(0.2)

# glabels-data's Avery 5160 has the columns 5/32 in from the edge and 5/32 in
# apart; the sheet has 3/16 and 1/8, as every other maker's copy says.
AVERY_5160 = {"x0": ("worldlabel", "wl-875"), "dx": ("worldlabel", "wl-875")}
# glabels' "5195" is the 3-5/16 in round label of six (Avery 5295, which it
# lists as the same); Avery 5195 is the 60 return-address labels whose inkjet
# part is 8195. glabels' 8195 has margins that differ top to bottom by 1/20
# in and side to side by 1/16 in: the rows are held against Online Labels'
# copy, which is centred, the columns loosely, until a sheet is measured.
AVERY_5195 = {"y0": ("online labels", "ol385"), "x0": ("avery", "8195", 1.0), "dx": ("avery", "8195", 1.0)}
# glabels-data's Avery A4 templates are in points, a tenth apart, and miss
# Avery's millimetres: 7160 is 64 mm wide under a heading of 63.5; 7161's
# labels are taller than their pitch; the side margins of 7162 and 7163
# differ left to right by up to 1.2 mm. Endisch makes copies to Avery's
# figures.
AVERY_L7160 = {k: ("endisch", "6406338x") for k in ("x0", "y0", "w")}
AVERY_L7161 = {k: ("endisch", "6406346x") for k in ("x0", "y0", "dx", "dy", "w", "h")}
AVERY_L7162 = {k: ("endisch", "6409933x") for k in ("x0", "dx")}
AVERY_L7163 = {k: ("endisch", "6409938x") for k in ("x0", "dx")}
# Square corners in glabels' 7165 alone; Avery's other L-sheets have 5 pt.
AVERY_L7165 = {"corner": ("avery", "l7162")}

# Built-in sheet, the glabels template of its part, the figures held
# against another template (brand, part[, tolerance in mm]).
CASES = [
    ("avery-5160", "avery", "5160", AVERY_5160),
    ("avery-5161", "avery", "5161", {}),
    ("avery-5162", "avery", "5162", {}),
    ("avery-5163", "avery", "5163", {}),
    ("avery-5164", "avery", "5164", {}),
    ("avery-5167", "avery", "5167", {}),
    ("avery-5195", "avery", "8195", AVERY_5195),
    ("avery-8160", "avery", "8160", AVERY_5160),
    ("avery-8161", "avery", "8161", {}),
    ("avery-8162", "avery", "8162", {}),
    ("avery-8163", "avery", "8163", {}),
    ("avery-8164", "avery", "8164", {}),
    ("avery-8167", "avery", "8167", {}),
    ("avery-8195", "avery", "8195", AVERY_5195),
    ("avery-l7160", "avery", "l7160", AVERY_L7160),
    ("avery-l7161", "avery", "l7161", AVERY_L7161),
    ("avery-l7162", "avery", "l7162", AVERY_L7162),
    ("avery-l7163", "avery", "l7163", AVERY_L7163),
    ("avery-l7165", "avery", "l7165", AVERY_L7165),
    ("avery-l7651", "avery", "l7651", {}),
    ("avery-j8160", "avery", "j8160", AVERY_L7160),
    ("avery-j8161", "avery", "j8161", AVERY_L7161),
    ("avery-j8162", "avery", "l7162", AVERY_L7162),  # no J8162 or J8163 in glabels-data
    ("avery-j8163", "avery", "l7163", AVERY_L7163),
    ("avery-j8165", "avery", "j8165", AVERY_L7165),
    ("avery-j8651", "avery", "j8651", {}),
    ("zweckform-3475", "zweckform", "3475", {}),
    ("a4-70x36", "zweckform", "3475", {}),  # Herma's 4453 is not in glabels-data
]

# ---- glabels-data ------------------------------------------------------------

UNITS = {"pt": 1.0, "in": 72.0, "mm": 72 / 25.4, "cm": 720 / 25.4, "pc": 12.0}


def length(text):
    text = text.strip()
    for unit, points in UNITS.items():
        if text.endswith(unit):
            return float(text[:-len(unit)]) * points
    return float(text)  # points


def read_templates():
    papers = {}
    for p in ET.parse(os.path.join(TEMPLATES, "paper-sizes.xml")).getroot().iter("Paper-size"):
        papers[p.get("id")] = (length(p.get("width")), length(p.get("height")))
    templates = {}
    for name in sorted(os.listdir(TEMPLATES)):
        if name.endswith("-templates.xml"):
            for t in ET.parse(os.path.join(TEMPLATES, name)).getroot().iter("Template"):
                templates[(t.get("brand").lower(), t.get("part").lower())] = t
    return papers, templates


def figures(papers, templates, brand, part):
    """A rectangular template's figures, in points, following `equiv`."""
    t = templates[(brand, part)]
    while t.get("equiv"):
        t = templates[(brand, t.get("equiv").lower())]
    size = t.get("size")
    page = papers[size] if size in papers else (length(t.get("width")), length(t.get("height")))
    label = t.find("Label-rectangle")
    assert label is not None, (brand, part, "not a rectangle")
    layouts = label.findall("Layout")
    assert len(layouts) == 1, (brand, part, "more than one layout")
    l = layouts[0]
    return dict(page=page, cols=int(l.get("nx")), rows=int(l.get("ny")), x0=length(l.get("x0")),
                y0=length(l.get("y0")), dx=length(l.get("dx")), dy=length(l.get("dy")),
                w=length(label.get("width")), h=length(label.get("height")), corner=length(label.get("round", "0")))


# ---- the picture -------------------------------------------------------------


def lines_along(values, masked):
    """Where a line crosses a scan: the darkness-weighted centre (in points)
    of each run of non-white pixels that holds a dark one."""
    found = []
    i, n = 0, len(values)
    while i < n:
        if values[i] >= 250:
            i += 1
            continue
        j = i
        while j < n and values[j] < 250:
            j += 1
        if min(values[i:j]) < 160:
            weight = sum(255 - values[k] for k in range(i, j))
            centre = sum((k + 0.5) * (255 - values[k]) for k in range(i, j)) / weight * 72.0 / DPI
            if not any(a <= centre <= b for a, b in masked):
                found.append(centre)
        i = j
    return found


def across(image, y, words):
    w, h, rows = image
    row = rows[int(y * DPI / 72.0)]
    masked = [(x0 - 1, x1 + 1) for _, x0, y0, x1, y1 in words if y0 - 1 <= y <= y1 + 1]
    return lines_along(row, masked)


def down(image, x, words):
    w, h, rows = image
    px = int(x * DPI / 72.0)
    masked = [(y0 - 1, y1 + 1) for _, x0, y0, x1, y1 in words if x0 - 1 <= x <= x1 + 1]
    return lines_along(bytes(r[px] for r in rows), masked)


def grid(edges, count, touching):
    """(first, pitch, size) from the edges a scan crossed, or None when they
    are not `count` labels."""
    if touching and len(edges) == count + 1:
        starts, ends = edges[:-1], edges[1:]
    elif not touching and len(edges) == 2 * count:
        starts, ends = edges[0::2], edges[1::2]
    else:
        return None
    pitch = (starts[-1] - starts[0]) / (count - 1) if count > 1 else 0
    if any(abs(s - (starts[0] + k * pitch)) > mm(0.05) for k, s in enumerate(starts)):
        return None  # not one pitch
    return starts[0], pitch, sum(e - s for s, e in zip(starts, ends)) / count


def corner_radius(image, x, y):
    """The radius of the corner at (x, y), from where the outline crosses the
    diagonal into the label: r (1 - 1/sqrt 2) in from each edge."""
    w, h, rows = image
    cx, cy = x * DPI / 72.0, y * DPI / 72.0
    start = mm(0.5) * DPI / 72.0
    px, py = int(math.floor(cx - start)), int(math.floor(cy - start))
    values = bytes(rows[py + k][px + k] for k in range(int(mm(2.5) * DPI / 72.0)))
    found = lines_along(values, [])
    if not found:
        return None
    # Pixel k's centre lies k + 1/2 pixels along from (px, py).
    t = found[0] + ((px - cx) + (py - cy)) / 2 * 72.0 / DPI
    return t / (1 - 1 / math.sqrt(2))


if not os.path.isdir(TEMPLATES):
    print("SKIP: %s is missing (glabels-data)" % TEMPLATES)
    sys.exit(77)

papers, templates = read_templates()


def show(v):
    return "%.2f mm" % (v / PT_PER_MM)


with Work(sys.argv[1]) as work:
    write_list(work.dir, [record(last="Lee", first="Ann", address="1 Elm Street", city="Town", state="IL",
                                 zip="62704")])
    # What `quorbel sheets` lists: columns x rows and the label's size.
    status, out, err = work.run("sheets")
    check(status == 0, "sheets: exit status %d: %s" % (status, err))
    listed = {}
    for line in out.splitlines()[1:]:
        m = re.match(r"(\S+) +(\S+) +(\d+) x (\d+) +([\d.]+) x ([\d.]+) (in|mm) ", line)
        if m:
            unit = inch if m.group(7) == "in" else mm
            listed[m.group(1)] = (int(m.group(3)), int(m.group(4)), unit(float(m.group(5))), unit(float(m.group(6))))

    for name, brand, part, others in CASES:
        ref = figures(papers, templates, brand, part)
        want = dict(ref)
        tolerance = {k: TOLERANCE for k in ref}
        for figure, other in others.items():
            want[figure] = figures(papers, templates, other[0], other[1])[figure]
            if len(other) > 2:
                tolerance[figure] = mm(other[2])

        row = listed.get(name)
        check(row is not None and row[:2] == (want["cols"], want["rows"]) and
              abs(row[2] - want["w"]) <= tolerance["w"] and abs(row[3] - want["h"]) <= tolerance["h"],
              "sheets: %s is listed as %s, glabels %s %s has %d x %d, %s x %s" %
              (name, row, brand, part, want["cols"], want["rows"], show(want["w"]), show(want["h"])))

        pdf = work.path(name + ".pdf")
        status, _, err = work.run("labels", "--sheet", name, "--outline", "-o", pdf)
        if not check(status == 0, "%s: exit status %d: %s" % (name, status, err)):
            continue
        width, height = page_size(pdf)
        check(abs(width - want["page"][0]) <= TOLERANCE and abs(height - want["page"][1]) <= TOLERANCE,
              "%s: page %s x %s, glabels %s %s has %s x %s" % (name, show(width), show(height), brand, part,
                                                              show(want["page"][0]), show(want["page"][1])))
        image = render(pdf, 1, DPI)
        words = pages(pdf)[0][2]

        # A scan across the middle of each row of glabels' labels, one down
        # the middle of each column.
        measured = {}
        for axis, count, start, pitch, size, scan, lines_of in (
                ("x", want["cols"], "x0", "dx", "w", want["rows"], across),
                ("y", want["rows"], "y0", "dy", "h", want["cols"], down)):
            touching = abs(want[pitch] - want[size]) < mm(0.1)
            other_start, other_pitch, other_size = ("y0", "dy", "h") if axis == "x" else ("x0", "dx", "w")
            for k in range(scan):
                at = want[other_start] + k * want[other_pitch] + want[other_size] / 2
                found = grid(lines_of(image, at, words), count, touching)
                what = "row" if axis == "x" else "column"
                if not check(found is not None, "%s: %s %d does not cross %d labels (%s)" %
                             (name, what, k + 1, count, "columns" if axis == "x" else "rows")):
                    continue
                for figure, value in zip((start, pitch, size), found):
                    if count == 1 and figure == pitch:
                        continue
                    measured[figure] = value
                    check(abs(value - want[figure]) <= tolerance[figure],
                          "%s: %s %d: %s is %s, glabels %s" % (name, what, k + 1, figure, show(value),
                                                             show(want[figure])))

        # The top-left corner of label 2, which holds no text.
        if all(f in measured for f in ("x0", "y0", "dx")):
            r = corner_radius(image, measured["x0"] + measured["dx"], measured["y0"])
            check(r is not None and abs(r - want["corner"]) <= tolerance["corner"],
                  "%s: corner radius %s, glabels %s" % (name, r is not None and show(r), show(want["corner"])))

finish("sheets_glabels")
