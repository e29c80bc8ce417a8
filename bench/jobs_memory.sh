#!/usr/bin/env bash
# The memory a -jobs build holds for output that waits its turn to be
# printed, against the serial build: COUNT compiles of MIB MiB of output
# each, behind one first compile that takes SLOW_MS. Prints the peak
# resident size of tolvexc serial and with -jobs=JOBS, and their ratio; a
# -jobs build holds the output of at most a few steps per job, so its peak
# stays near the serial one whatever COUNT is.
#   bench/jobs_memory.sh [path/to/tolvexc]     (default: build/tolvexc)
# Needs gcc and /usr/bin/time (time).
set -euo pipefail
trap 'echo "bench: failed at line $LINENO" >&2' ERR
root=$(cd "$(dirname "$0")/.." && pwd)
tolvexc=$(realpath "${1:-$root/build/tolvexc}")
count=${BENCH_COUNT:-400}
mib=${BENCH_MIB:-1}
jobs=${BENCH_JOBS:-4}
slow_ms=${BENCH_SLOW_MS:-2000}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/prog" "$work/src"
gcc -O2 -o "$work/bin/gcc" "$root/bench/trivial_cc.c"
cp "$tolvexc" "$work/prog/tolvexc"
cat > "$work/prog/tolvex.ini" <<INI
[HARBOUR]
harbour_path=$work/hb
[C_COMPILER]
id=gcc
family=gcc
bin_path=$work/bin
harbour_lib_path=$work/hb/lib
def_cflags=-c
def_linkflags=-s
def_linkflagscons=-s
INI
for ((i = 0; i < count; i++)); do : > "$work/src/f$i.c"; done
export PATH="$work/bin:$PATH"
export TRIVIAL_CC_SPEW=$((mib * 1024 * 1024)) TRIVIAL_CC_SLOW_ON=f0.c TRIVIAL_CC_SLOW_MS=$slow_ms

# peak_kib ARGS...: the peak resident size of one clean build, in KiB.
peak_kib() {
  rm -f "$work/src/"*.o "$work/src/f0"
  (cd "$work/src" && /usr/bin/time -f %M -o "$work/peak" "$work/prog/tolvexc" "$@" f*.c \
     > /dev/null 2>&1) || echo "warning: tolvexc $* exited with $?" >&2
  tail -n 1 "$work/peak"
}
serial=$(peak_kib)
parallel=$(peak_kib "-jobs=$jobs")
ratio=$(awk -v a="$parallel" -v b="$serial" 'BEGIN { printf "%.2f", a / b }')
printf '%d compiles x %d MiB behind a %d ms first one: peak RSS serial %d MiB, -jobs=%d %d MiB, ratio %s\n' \
  "$count" "$mib" "$slow_ms" $((serial / 1024)) "$jobs" $((parallel / 1024)) "$ratio"
