#!/bin/sh
# ctest's way into Wine: wine-start.sh WINE PROGRAM ARGS...
# Now and then Wine fails to start a program at all: it exits at once, not
# zero, having printed nothing (a test program prints its first line before
# any case runs). Only such a start is tried again, up to three times; a
# program that printed anything has run, and its result stands.
wine=$1
shift
output=$(mktemp "${TMPDIR:-/tmp}/wine-start.XXXXXX") || exit 1
status=0
for try in 1 2 3; do
  "$wine" "$@" >"$output" 2>&1
  status=$?
  if [ "$status" -eq 0 ] || [ -s "$output" ]; then break; fi
  echo "wine-start: $1 did not start (status $status, try $try)" >&2
done
cat "$output"
rm -f "$output"
exit "$status"
