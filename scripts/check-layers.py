#!/usr/bin/env python3
"""Holds every #include "..." of the tree to the table of which folder may
include which. A folder always includes its own headers. The table is the
program's layering, top to bottom (the README tells it in words):

  core                          start-up, the command loop, the command line
  commands  print  jobs         what a key or a command does
  screen  contacts  sheets sync the terminal, the codecs, pages and sync engine
  store                         the record, the list's file and its save
  platform                      terminal, system services, printer, modules

pages/ and dav/ are modules of their own: each includes only itself, and
their one ABI header each (pages/page_job.h, dav/dav_api.h) is what the
layer that loads them includes. A test file (*_test.cpp) and the test
support may include anything; the fakes implement the platform and include
only it. Exits 1 and names each include that runs against the table.
"""
import os
import re
import sys

ALLOWED = {
    "platform": set(),
    "store": {"platform"},
    "screen": {"store", "platform"},
    "contacts": {"store", "platform"},
    "sheets": {"store", "platform", "pages/page_job.h"},
    "sync": {"contacts", "store", "platform", "dav/dav_api.h"},
    "pages": set(),
    "dav": set(),
    "commands": {"screen", "store", "platform"},
    "print": {"screen", "sheets", "store", "platform"},
    "jobs": {"contacts", "sheets", "sync", "store", "platform"},
    "core": {"commands", "print", "jobs", "screen", "contacts", "sheets", "sync", "store", "platform"},
    "tests/fakes": {"platform"},
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def folder_of(relative):
    parts = relative.split("/")
    if parts[0] == "tests" and len(parts) > 2:
        return "tests/" + parts[1]
    return parts[0] if len(parts) > 1 else ""


def main():
    top = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    faults = []
    for folder in sorted(ALLOWED):
        base = os.path.join(top, folder)
        for dirpath, dirnames, filenames in os.walk(base):
            dirnames[:] = [d for d in dirnames if d not in ("fixtures", "tests")]
            for name in sorted(filenames):
                if not name.endswith((".h", ".cpp")) or name.endswith("_test.cpp"):
                    continue
                path = os.path.join(dirpath, name)
                relative = os.path.relpath(path, top)
                with open(path, encoding="utf-8", errors="replace") as f:
                    text = f.read()
                for included in INCLUDE.findall(text):
                    to = folder_of(included)
                    if to in ("", folder) or to in ALLOWED[folder] or included in ALLOWED[folder]:
                        continue
                    faults.append(f"{relative}: includes {included}: {folder}/ may include only "
                                  f"{', '.join(sorted(ALLOWED[folder])) or 'itself'}")
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} include(s) against the layers")
        return 1
    print("every include follows the layers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
