#!/usr/bin/env bash
# The module of the command-line jobs carries none of the full-screen
# program: no terminal, no key reading, no line editor, no L or D command.
# Its symbols are read by nm (binutils), not by the program.
set -eu
module=${1:?usage: $0 path/to/quorbel-jobs.so}
command -v nm >/dev/null || { echo "SKIP: nm is not installed"; exit 77; }
found=$(nm -C "$module" | grep -E '(^| )(terminal_[a-z_]+|read_key|edit_line|labels_command|directory_command|initscr|newterm)\(' || true)
if [ -n "$found" ]; then
  echo "FAIL: the jobs module holds full-screen code:"
  echo "$found"
  exit 1
fi
nm -C "$module" | grep -qE ' run_command_line\(' || { echo "FAIL: nm found no run_command_line: wrong file?"; exit 1; }
echo "PASS: the jobs module holds no full-screen code"
