#!/usr/bin/env bash
# The manual page is clean under mandoc's linter and under groff's own
# warnings (where groff is installed).
#
#   tests/packaging/man_lint_test.sh PAGE
set -eu
page=${1:?usage: man_lint_test.sh PAGE}
if ! command -v mandoc >/dev/null; then
  echo "SKIP: mandoc is missing (scripts/deps.sh test installs it)"
  exit 77
fi

failures=0
if ! mandoc -Tlint -Wwarning "$page"; then
  echo "FAIL: mandoc -Tlint -Wwarning reports problems" >&2
  failures=$((failures + 1))
fi
if command -v groff >/dev/null; then
  out=$(groff -man -ww -z "$page" 2>&1) || true
  if [ -n "$out" ]; then
    echo "$out"
    echo "FAIL: groff -man -ww warns" >&2
    failures=$((failures + 1))
  fi
fi
if [ "$failures" -ne 0 ]; then exit 1; fi
echo "$page is clean"
