#!/bin/sh
# ctest's way into Wine: wine-start.sh WINE PROGRAM ARGS...
# Now and then Wine fails to start a program at all: it exits at once, not
# zero, having printed nothing, or, on a loaded machine, it hangs before the
# program's first line. A test program prints its first line ("Running
# main() from ...", flushed as the first case begins) before any case runs.
# Only such a start is tried again, up to three times: one that ended having
# printed nothing, or one that printed nothing in 30 s, which is ended. A
# program that printed anything has run, and its result stands, however
# long it takes.
wine=$1
shift
output=$(mktemp "${TMPDIR:-/tmp}/wine-start.XXXXXX") || exit 1
status=0
for try in 1 2 3; do
  : >"$output"
  "$wine" "$@" >"$output" 2>&1 </dev/null &
  pid=$!
  tenths=0
  while [ ! -s "$output" ] && [ "$tenths" -lt 300 ] && kill -0 "$pid" 2>/dev/null; do
    sleep 0.1
    tenths=$((tenths + 1))
  done
  if [ ! -s "$output" ] && kill -0 "$pid" 2>/dev/null; then
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    status=124
    echo "wine-start: $1 printed nothing in 30 s and was ended (try $try)" >&2
    continue
  fi
  wait "$pid"
  status=$?
  if [ "$status" -eq 0 ] || [ -s "$output" ]; then break; fi
  echo "wine-start: $1 did not start (status $status, try $try)" >&2
done
cat "$output"
rm -f "$output"
exit "$status"
