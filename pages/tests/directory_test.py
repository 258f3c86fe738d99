"""The typeset directory: the printed directory's entries, order, two
columns and page numbering, on Letter or A4: the heading on every page
with entries, 15 rows of a left and a right entry in record order, the
page number at the bottom, and the extra page without entries when the
last one fills up."""

import sys

from pdfcheck import *

HEADING = "Quorbel by TELVO -- Directory Listing"


def entry(k):
    return record(last="E%02d" % k, first="Ann", middle="Lee", address="%d Elm St" % k, city="Town%02d" % k,
                  state="IL", zip="%05d" % k, categories=1 if k % 2 else 2)


def entry_lines(k):
    return ["E%02d, Ann Lee" % k, "%d Elm St" % k, "Town%02d, IL %05d" % (k, k)]


def check_directory(work, count, paper, size, label):
    write_list(work.dir, [entry(k) for k in range(1, count + 1)], ["Odd", "Even"])
    args = ["directory", "--pdf", "-o", "dir.pdf"] + (["--paper", paper] if paper else [])
    status, _, err = work.run(*args)
    if not check(status == 0, "%s: exit status %d: %s" % (label, status, err)):
        return
    pdf = work.path("dir.pdf")
    W, H = page_size(pdf)
    check(abs(W - size[0]) < 0.01 and abs(H - size[1]) < 0.01, "%s: page %s, not %s" % (label, (W, H), size))
    check(all(e for _, e in fonts(pdf)), "%s: a font is not embedded" % label)
    got = lines(pdf)
    want_pages = count // 30 + 1
    check(len(got) == want_pages, "%s: %d pages, not %d" % (label, len(got), want_pages))
    k = 1
    for p, found in enumerate(got):
        texts = [l[0] for l in found]
        on_page = min(30, max(0, count - 30 * p))
        footer = [l for l in found if l[0] == "- Page %02d -" % (p + 1)]
        check(len(footer) == 1 and footer[0][2] > H - 72 and abs((footer[0][1] + footer[0][3]) / 2 - W / 2) < 1,
              "%s page %d: no centred footer \"- Page %02d -\" at the bottom: %s" % (label, p + 1, p + 1, found[-1:]))
        heading = [l for l in found if l[0] == HEADING]
        if on_page:
            check(len(heading) == 1 and heading[0][2] < 72 and abs((heading[0][1] + heading[0][3]) / 2 - W / 2) < 1,
                  "%s page %d: no centred heading at the top: %s" % (label, p + 1, found[:1]))
        else:
            check(texts == ["- Page %02d -" % (p + 1)], "%s page %d should hold only its footer: %s" % (label, p + 1, texts))
        entries = [l for l in found if l not in footer and l not in heading]
        check(len(entries) == 3 * on_page, "%s page %d: %d entry lines for %d entries" % (label, p + 1, len(entries),
                                                                                         on_page))
        # Rows of a left and a right entry, left then right, rows down the page.
        tops = []
        for i in range(on_page):
            mine = [l for l in entries if l[0] in entry_lines(k)]
            check([l[0] for l in sorted(mine, key=lambda l: l[2])] == entry_lines(k),
                  "%s: entry %d reads %s" % (label, k, [l[0] for l in mine]))
            if mine:
                left = i % 2 == 0
                check(all((l[3] < W / 2) if left else (l[1] > W / 2) for l in mine),
                      "%s: entry %d is not in the %s column" % (label, k, "left" if left else "right"))
                check(max(l[1] for l in mine) - min(l[1] for l in mine) < 0.01, "%s: entry %d not aligned" % (label, k))
                tops.append(min(l[2] for l in mine))
                if heading:
                    check(min(l[2] for l in mine) > heading[0][4], "%s: entry %d above the heading" % (label, k))
                check(max(l[4] for l in mine) < footer[0][2], "%s: entry %d below the footer" % (label, k))
            k += 1
        for i in range(1, len(tops)):
            if i % 2:
                check(abs(tops[i] - tops[i - 1]) < 0.01, "%s: a row's entries at different heights" % label)
            else:
                check(tops[i] > tops[i - 1] + 20, "%s: row %d is not below the one before" % (label, i // 2 + 1))


with Work(sys.argv[1]) as work:
    check_directory(work, 31, "letter", LETTER, "31 entries on Letter")
    check_directory(work, 30, "A4", A4, "30 entries on A4")
    check_directory(work, 1, "letter", LETTER, "one entry")
    check_directory(work, 0, "letter", LETTER, "an empty list")
    # The paper from the settings, then from the system's libpaper setting.
    work.settings("paper = a4\n")
    check_directory(work, 2, None, A4, "paper = a4")
    work.settings("")
    work.env["PAPERSIZE"] = "letter"
    check_directory(work, 2, None, LETTER, "PAPERSIZE=letter")
    work.env["PAPERSIZE"] = "a4"
    check_directory(work, 2, None, A4, "PAPERSIZE=a4")

    # Categories, by number and by name; none matching prints nothing.
    write_list(work.dir, [entry(k) for k in range(1, 6)], ["Odd", "Even"])
    status, _, err = work.run("directory", "--pdf", "--category", "even", "-o", "even.pdf")
    check(status == 0, "--category even: exit status %d: %s" % (status, err))
    names = [l[0] for l in lines(work.path("even.pdf"))[0] if l[0].startswith("E")]
    check(names == ["E02, Ann Lee", "E04, Ann Lee"], "--category even: %s" % names)
    status, _, err = work.run("directory", "--pdf", "--category", "1", "--category", "2", "-o", "both.pdf")
    names = [l[0] for l in lines(work.path("both.pdf"))[0] if l[0].startswith("E")]
    check(len(names) == 5, "--category 1 --category 2: %s" % names)
    status, _, err = work.run("directory", "--pdf", "--category", "3", "-o", "none.pdf")
    check(status == 1 and not os.path.exists(work.path("none.pdf")), "--category 3: status %d, %s" % (status, err))

    # An empty city: the state still shows, as in the printed directory.
    write_list(work.dir, [record(last="Nocity", state="IL", zip="62704")])
    work.run("directory", "--pdf", "-o", "state.pdf")
    texts = [l[0] for l in lines(work.path("state.pdf"))[0]]
    check("IL 62704" in texts, "an empty city: %s" % texts)


    # Each entry has its phone number on its name line, right-aligned in its
    # column; --no-phone leaves every number out. Lines join as written.
    phoned = [record(last="Tel%02d" % k, first="Ann", address="%d Oak Rd" % k, city="Town", state="IL",
                     zip="62704", phone="555-01%02d" % k) for k in range(1, 6)]
    phoned.append(record(last="Favre", first="Jean", city="Torny-le-Grand", zip="1748", phone="026 660 11 22"))
    phoned.append(record(first="Prince", address="1 Palace"))
    write_list(work.dir, phoned)
    status, _, err = work.run("directory", "--pdf", "-o", "phones.pdf")
    check(status == 0, "phones: exit status %d: %s" % (status, err))
    W = page_size(work.path("phones.pdf"))[0]
    found = lines(work.path("phones.pdf"))[0]
    texts = [l[0] for l in found]
    for k in range(1, 6):
        number = [l for l in found if l[0] == "555-01%02d" % k]
        name = [l for l in found if l[0] == "Tel%02d, Ann" % k]
        if check(len(number) == 1 and len(name) == 1, "entry %d: no phone number or name line: %s" % (k, texts)):
            n, m = number[0], name[0]
            check(abs(n[2] - m[2]) < 1 and n[1] > m[3], "entry %d: the number is not to the right of the name" % k)
            left = k % 2 == 1
            edge = (W / 2 - 9) if left else (W - 54)
            check(abs(n[3] - edge) < 1, "entry %d: the number ends at %.1f, not at its column's edge %.1f" % (k, n[3], edge))
    check("026 660 11 22" in texts, "a number with blanks: %s" % texts)
    check("Torny-le-Grand 1748" in texts, "an empty state joins as written: %s" % texts)
    check("Prince" in texts and not any(t.startswith(",") for t in texts), "an empty last name: %s" % texts)
    status, _, err = work.run("directory", "--pdf", "--no-phone", "-o", "nophones.pdf")
    check(status == 0, "--no-phone: exit status %d: %s" % (status, err))
    texts = [l[0] for l in lines(work.path("nophones.pdf"))[0]]
    check(not any("555" in t or "026" in t for t in texts), "--no-phone: a number is there: %s" % texts)
    check("Tel01, Ann" in texts, "--no-phone: %s" % texts)

finish("directory")
