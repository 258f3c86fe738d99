"""Bad input: clear messages, exit status 2 for usage and 1 for a failure,
and nothing written, half or whole; an old file of the same name is as it
was."""

import os
import resource
import signal
import sys

from pdfcheck import *


def limit_file_size():
    # Writes past 4 KB fail (EFBIG) instead of ending the process.
    signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
    resource.setrlimit(resource.RLIMIT_FSIZE, (4096, 4096))


with Work(sys.argv[1]) as work:
    write_list(work.dir, [record(last="Smith", first="Ann", address="1 Way", city="Rome", state="GA", zip="30161",
                                 categories=1)], ["Family"])
    with open(work.path("old.pdf"), "wb") as f:
        f.write(b"the old file")
    before = sorted(os.listdir(work.dir))

    cases = [
        (["labels", "--sheet", "avery-5106", "-o", "old.pdf"], 2,
         ['unknown sheet "avery-5106"; the nearest are avery-5160', "quorbel sheets"]),
        (["labels", "--sheet", "l7106", "-o", "old.pdf"], 2, ["the nearest are avery-l7160"]),
        (["labels", "--sheet", "l71", "-o", "old.pdf"], 2, ["unknown sheet \"l71\""]),
        (["labels", "--sheet", "avery-5160", "--first", "31", "-o", "old.pdf"], 2,
         ["--first 31: avery-5160 has 30 labels a sheet"]),
        (["labels", "--sheet", "avery-5160", "--first", "0", "-o", "old.pdf"], 2, ["--first"]),
        (["labels", "--sheet", "avery-5160", "--offset", "0,-44pt", "-o", "old.pdf"], 2,
         ["the offset 0,-44pt moves the labels' text off the page of avery-5160"]),
        (["labels", "--sheet", "avery-l7160", "--offset", "10mm,0", "-o", "old.pdf"], 2, ["off the page"]),
        (["labels", "--sheet", "avery-5160", "--offset", "1.5,2", "-o", "old.pdf"], 2,
         ["--offset 1.5,2: give X,Y with units"]),
        (["labels", "--sheet", "avery-5160", "-o", "old.txt"], 2, ["must end in .pdf or .png"]),
        (["labels", "--sheet", "avery-5160"], 2, ["-o FILE.pdf, -o FILE.png or --print"]),
        (["labels", "--sheet", "avery-5160", "-o", "old.pdf", "--print"], 2, ["excludes"]),
        (["labels", "--sheet", "avery-5160", "--printer", "x", "-o", "old.pdf"], 2, ["requires"]),
        (["labels", "-o", "old.pdf"], 2, ["which sheet? give --sheet NAME"]),
        (["labels", "--sheet", "avery-5160", "--record", "2", "-o", "old.pdf"], 2, ["--record 2: the list has 1 records"]),
        (["labels", "--sheet", "avery-5160", "--category", "Friends", "-o", "old.pdf"], 2,
         ["--category Friends: no such category (the list has 1 Family)"]),
        (["labels", "--sheet", "avery-5160", "--category", "2", "-o", "old.pdf"], 1,
         ["no record is in those categories"]),
        (["labels", "--sheet", "avery-5160", "-o", "no/such/folder/new.pdf"], 1,
         ["cannot write", "No such file or directory"]),
        (["envelopes", "--size", "c4", "-o", "old.pdf"], 2, ["--size c4: the sizes are 10, dl, c5 and c6"]),
        (["envelopes", "--size", "dl", "--from", "5", "-o", "old.pdf"], 2, ["--from 5: the list has 1 records"]),
        (["directory", "-o", "old.pdf"], 2, ["give --pdf"]),
        (["directory", "--pdf", "--paper", "legal", "-o", "old.pdf"], 2, ["--paper legal: the papers are letter and a4"]),
    ]
    for args, want_status, messages in cases:
        status, out, err = work.run(*args)
        check(status == want_status, "%s: exit status %d, not %d: %s" % (" ".join(args), status, want_status, err))
        for m in messages:
            check(m in err, "%s: %r not in %r" % (" ".join(args), m, err))
        check(sorted(os.listdir(work.dir)) == before, "%s: the folder now holds %s" % (" ".join(args), os.listdir(work.dir)))

    # A folder in place of the file: the new file cannot take its name.
    os.mkdir(work.path("taken.pdf"))
    status, _, err = work.run("labels", "--sheet", "avery-5160", "-o", "taken.pdf")
    check(status == 1 and "cannot write" in err, "-o onto a folder: status %d, %s" % (status, err))
    os.rmdir(work.path("taken.pdf"))
    check(sorted(os.listdir(work.dir)) == before, "-o onto a folder: the folder now holds %s" % os.listdir(work.dir))

    # A disk that fills up halfway: the old file stays, no part of the new one is left.
    status, _, err = work.run("labels", "--sheet", "avery-5160", "-o", "old.pdf", preexec=limit_file_size)
    check(status == 1 and "cannot write" in err, "a full disk: status %d, %s" % (status, err))
    with open(work.path("old.pdf"), "rb") as f:
        check(f.read() == b"the old file", "a full disk: the old file changed")
    check(sorted(os.listdir(work.dir)) == before, "a full disk: the folder now holds %s" % os.listdir(work.dir))

    # The settings file: an unknown key names its line; the job stops.
    work.settings("sheet = avery-5160\n# a comment\ncolour = red\n")
    status, _, err = work.run("labels", "-o", "old.pdf")
    check(status == 2, "an unknown key: exit status %d" % status)
    check('quorbel.conf:3: unknown key "colour"' in err, "an unknown key: %r" % err)
    work.settings("sheet = avery-5160\noffset = 0,-1in\n")
    status, _, err = work.run("labels", "-o", "old.pdf")
    check(status == 2 and "off the page" in err, "the settings' offset: status %d, %s" % (status, err))
    check(sorted(os.listdir(work.dir)) == before, "settings: the folder now holds %s" % os.listdir(work.dir))

    # And a good run replaces the old file whole, keeping its mode.
    os.chmod(work.path("old.pdf"), 0o640)
    work.settings("sheet = avery-5160\n")
    status, _, err = work.run("labels", "-o", "old.pdf")
    check(status == 0, "a good run: status %d, %s" % (status, err))
    with open(work.path("old.pdf"), "rb") as f:
        check(f.read(5) == b"%PDF-", "a good run: old.pdf is not a PDF")
    check(os.stat(work.path("old.pdf")).st_mode & 0o777 == 0o640, "a good run: the mode changed")
    check(sorted(os.listdir(work.dir)) == before, "a good run: the folder now holds %s" % os.listdir(work.dir))

finish("bad_input")
