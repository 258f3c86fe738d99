"""quorbel sync beside vdirsyncer on one Radicale book of 3,412 cards, on
loopback, round by round: in each round each task is run by one and then
the other, so that a drift in the machine's speed weighs on both alike.

  nothing to do   a sync of a book and a folder already in step
  pull 3,412      the whole book into an empty list / an empty folder
  push 100        100 contacts changed (cities typed in the full-screen
                  program through tmux; the same 100 .vcf files edited for
                  vdirsyncer), then a sync
  first push      the list's 3,412 records into an empty book (Quorbel's
                  own CPU; the rest of the wall time is Radicale's)

Prints, for each, the median wall time and CPU (user + system of the
finished process, as the kernel counts it) of each, and the median of the
round-by-round ratios. It also checks that the full-screen program, on a
list that syncs, starts without the transport module or any TLS, curl,
Kerberos or LDAP library. Run by bench/sync_bench.sh under
scripts/with-radicale.sh:

  sync_bench.py path/to/quorbel [rounds]"""
import glob
import os
import re
import shutil
import statistics
import subprocess
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "sync", "tests"))
from davlib import FORBIDDEN_AT_START, QUORBEL, Env, Screen, libraries_loaded, servers_from_env  # noqa: E402
from phone_cards import COUNT, write_phone_cards  # noqa: E402
CHANGED = 100


def timed(argv, env, cwd=None):
    """Runs argv to its end: (wall seconds, CPU seconds, its stderr)."""
    err = open(os.path.join(WORK, "stderr"), "w+")
    start = time.monotonic()
    proc = subprocess.Popen(argv, env=env, cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=err)
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.monotonic() - start
    proc.returncode = os.waitstatus_to_exitcode(status)
    err.seek(0)
    text = err.read()
    err.close()
    if proc.returncode != 0:
        sys.exit(f"sync_bench: {' '.join(argv)} failed ({proc.returncode}):\n{text}")
    return wall, usage.ru_utime + usage.ru_stime, text


class Vdirsyncer:
    """vdirsyncer on the book, into a folder of its own."""

    def __init__(self, name, server, book_url):
        self.dir = os.path.join(WORK, name)
        self.cards = os.path.join(self.dir, "cards")
        os.makedirs(self.cards)
        self.env = dict(os.environ, HOME=self.dir, XDG_CONFIG_HOME=os.path.join(self.dir, "config"),
                        LC_ALL="C.UTF-8")
        pw = os.path.join(self.dir, "pw")
        with open(pw, "w") as f:
            f.write(server["password"])
        self.conf = os.path.join(self.dir, "config.ini")
        with open(self.conf, "w") as f:
            f.write(f'[general]\nstatus_path = "{self.dir}/status/"\n\n'
                    f'[pair bench]\na = "bench_cards"\nb = "bench_book"\ncollections = null\n\n'
                    f'[storage bench_cards]\ntype = "filesystem"\npath = "{self.cards}/"\nfileext = ".vcf"\n\n'
                    f'[storage bench_book]\ntype = "carddav"\nurl = "{book_url}"\nusername = "{server["user"]}"\n'
                    f'password.fetch = ["command", "cat", "{pw}"]\n')
        timed(["vdirsyncer", "-c", self.conf, "discover"], self.env)

    def sync(self):
        return timed(["vdirsyncer", "-c", self.conf, "sync"], self.env)

    def empty(self):
        """The folder and the status as before the first sync."""
        shutil.rmtree(os.path.join(self.dir, "status"), ignore_errors=True)
        for f in glob.glob(os.path.join(self.cards, "*.vcf")):
            os.remove(f)
        timed(["vdirsyncer", "-c", self.conf, "discover"], self.env)

    def edit(self, uids, city):
        """The city of each of those contacts changed in its file."""
        done = 0
        for path in glob.glob(os.path.join(self.cards, "*.vcf")):
            text = open(path, newline="").read()
            m = re.search(r"^UID:(.*?)\r?$", text, re.M)
            if m and m.group(1) in uids:
                new = re.sub(r"^(ADR[^:\r\n]*:[^;\r\n]*;[^;\r\n]*;[^;\r\n]*;)[^;\r\n]*", lambda a: a.group(1) + city,
                             text, count=1, flags=re.M)
                with open(path, "w", newline="") as f:
                    f.write(new)
                done += 1
        assert done == len(uids), f"{done} of {len(uids)} files edited"


def type_cities(e, folder, numbers, city):
    """The city of each record typed anew in the full-screen program: U,
    four Enters, the city, seven Enters, a record at a time."""
    s = Screen(e, folder)
    for n in numbers:
        s.tmux("send-keys", "v", str(n), "Enter", "u", *["Enter"] * 4, city, *["Enter"] * 7)
    s.wait_for(f"[ Record: {numbers[-1]} ]")
    s.wait_for(city)
    s.wait_for("Commands: ")
    s.quit()


def said(text, what):
    if what not in text:
        sys.exit(f"sync_bench: expected {what!r}, the sync said:\n{text}")


def main():
    global WORK
    servers = [s for s in servers_from_env() if s["name"] == "radicale"]
    if not servers:
        sys.exit("sync_bench: no Radicale (run under scripts/with-radicale.sh)")
    server = servers[0]
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    e = Env(server)
    WORK = e.dir
    src = os.path.join(WORK, "cards.vcf")
    write_phone_cards(src, uids=True)

    # The list, and the first push of it into an empty book.
    q = e.folder("list")
    e.run(q, "import", src, want=0)
    book = e.setup(q, "bench", True)
    first_wall, first_cpu, text = timed([QUORBEL, "-C", q, "sync"], e.env)
    said(text, f"server: {COUNT} added")
    print(f"first push of {COUNT}: quorbel CPU {first_cpu:.2f} s, wall {first_wall:.1f} s (the rest is Radicale's)")
    url = book.base + book.href

    # The full-screen start on this list.
    s = Screen(e, q)
    loaded = libraries_loaded(s.pid())
    s.quit()
    bad = [lib for lib in loaded if FORBIDDEN_AT_START.search(lib)]
    print(f"full-screen start: {len(loaded)} shared objects mapped; transport, TLS, curl, Kerberos or LDAP among them:"
          f" {bad or 'none'}")

    v = Vdirsyncer("vdirsyncer", server, url)
    v.sync()
    pulled = len(glob.glob(os.path.join(v.cards, "*.vcf")))
    if pulled != COUNT:
        sys.exit(f"sync_bench: vdirsyncer took {pulled} cards")
    empty_v = Vdirsyncer("vdirsyncer-empty", server, url)
    uids = [c.uid.value for c in e.export(q)]
    numbers = [1 + k * (COUNT // CHANGED) for k in range(CHANGED)]
    chosen = {uids[n - 1] for n in numbers}

    results = {k: {"quorbel": [], "vdirsyncer": []} for k in ("nothing to do", f"pull {COUNT}", f"push {CHANGED}")}
    for r in range(rounds):
        # Nothing to do.
        w, c, text = timed([QUORBEL, "-C", q, "sync"], e.env)
        said(text, "list: 0 added, 0 changed, 0 removed; server: 0 added, 0 changed, 0 removed")
        results["nothing to do"]["quorbel"].append((w, c))
        results["nothing to do"]["vdirsyncer"].append(v.sync()[:2])

        # 100 changed, pushed; then each takes in the other's.
        type_cities(e, q, numbers, f"Quorbel City {r}")
        w, c, text = timed([QUORBEL, "-C", q, "sync"], e.env)
        said(text, f"server: 0 added, {CHANGED} changed, 0 removed")
        results[f"push {CHANGED}"]["quorbel"].append((w, c))
        v.sync()
        v.edit(chosen, f"Vdir City {r}")
        results[f"push {CHANGED}"]["vdirsyncer"].append(v.sync()[:2])
        w, c, text = timed([QUORBEL, "-C", q, "sync"], e.env)
        said(text, f"list: 0 added, {CHANGED} changed, 0 removed")

        # The whole book into an empty list, an empty folder.
        p = e.folder(f"pull{r}")
        e.setup(p, "bench", False)
        w, c, text = timed([QUORBEL, "-C", p, "sync"], e.env)
        said(text, f"list: {COUNT} added")
        results[f"pull {COUNT}"]["quorbel"].append((w, c))
        shutil.rmtree(p)
        empty_v.empty()
        results[f"pull {COUNT}"]["vdirsyncer"].append(empty_v.sync()[:2])
        print(f"round {r + 1} of {rounds} done", file=sys.stderr)

    print(f"\n{rounds} rounds; medians; ratio: quorbel / vdirsyncer, the median of the rounds' ratios (range)")
    print(f"{'':16}{'quorbel wall':>13}{'CPU':>8}{'vdirsyncer wall':>17}{'CPU':>8}{'wall ratio':>12}{'range':>14}")
    for task, both in results.items():
        qw = [w for w, _ in both["quorbel"]]
        vw = [w for w, _ in both["vdirsyncer"]]
        ratios = [a / b for a, b in zip(qw, vw)]
        print(f"{task:16}{statistics.median(qw):12.3f}s{statistics.median(c for _, c in both['quorbel']):7.3f}s"
              f"{statistics.median(vw):16.3f}s{statistics.median(c for _, c in both['vdirsyncer']):7.3f}s"
              f"{statistics.median(ratios):12.3f}{min(ratios):7.3f}-{max(ratios):.3f}")
    shutil.rmtree(WORK, ignore_errors=True)


WORK = ""

if __name__ == "__main__":
    main()
