#!/usr/bin/env bash
# Tolvex benchmarks. Each figure is a ratio measured side by side in one run
# against a peer tool, printed with the absolute times.
#   bench/run.sh [path/to/tolvexc]     (default: build/tolvexc)
# Needs gcc, ninja (ninja-build), make and /usr/bin/time (time).
set -euo pipefail
trap 'echo "bench: failed at line $LINENO" >&2' ERR
root=$(cd "$(dirname "$0")/.." && pwd)
tolvexc=$(realpath "${1:-$root/build/tolvexc}")
sources=${BENCH_SOURCES:-10000}
runner_sources=${BENCH_RUNNER_SOURCES:-500}
spew_bytes=${BENCH_SPEW_BYTES:-$((64 * 1024 * 1024))}
noop_rounds=${BENCH_NOOP_ROUNDS:-9}
# BENCH_ONLY="2 4" runs those benchmarks alone.
only=${BENCH_ONLY:-1 2 3 4}
wanted() { [[ " $only " == *" $1 "* ]]; }
pause_ms=50

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/prog"
gcc -O2 -o "$work/bin/gcc" "$root/bench/trivial_cc.c"
gcc -O2 -shared -fPIC -o "$work/no_pause.so" "$root/bench/no_pause.c"
ln -s gcc "$work/bin/ar"
cp "$tolvexc" "$work/prog/tolvexc"
# A configuration that needs no Harbour and no pkg-config: the trivial
# compiler on PATH stands in for gcc and ar.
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
export PATH="$work/bin:$PATH"
tvx="$work/prog/tolvexc"

now_ms() { date +%s%3N; }
# elapsed_ms COMMAND... : runs it with output discarded, prints milliseconds.
elapsed_ms() {
  local start end
  start=$(now_ms)
  "$@" >/dev/null 2>&1 || echo "warning: $* exited with $?" >&2
  end=$(now_ms)
  echo $((end - start))
}
# best_ms RUNS COMMAND...: the shortest of RUNS runs, for figures of a build
# that changes nothing, where one run is at the mercy of the machine's load.
best_ms() {
  local runs=$1 best=-1 t i
  shift
  for ((i = 0; i < runs; i++)); do
    t=$("$@")
    if ((best < 0 || t < best)); then best=$t; fi
  done
  echo "$best"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b <= 0) b = 1; printf "%.2f", a / b }'; }
# report NAME TOLVEX_MS PEER_NAME PEER_MS PAUSES NO_PAUSE_MS: the second
# tolvexc figure is the same run with the progress pauses taken out.
report() {
  printf '%-30s tolvexc %6d ms   %-17s %6d ms   ratio %s\n' "$1" "$2" "$3" "$4" "$(ratio "$2" "$4")"
  printf '%-30s   %d progress pauses (%d ms nominal) cost %d ms; without them %d ms, ratio %s\n' \
    "" "$5" $(( $5 * pause_ms )) $(( $2 - $6 )) "$6" "$(ratio "$6" "$4")"
}
without_pauses() { LD_PRELOAD="$work/no_pause.so" elapsed_ms "$@"; }

# make_tree DIR COUNT: COUNT C sources, half matched by a wildcard line and
# half named one per line, each including three of a shared set of headers
# in inc/, with the equivalent build.ninja (gcc depfiles) and Makefile.
headers=${BENCH_HEADERS:-100}
make_tree() {
  local dir=$1 count=$2 half=$(( $2 / 2 )) i h
  # ninja's objects lie apart from tolvexc's: make mode rebuilds an object
  # that something other than its own step wrote.
  mkdir -p "$dir/src" "$dir/obj/gcc" "$dir/obj/ninja" "$dir/inc"
  for ((h = 0; h < headers; h++)); do
    printf '#define H%03d %d\n' "$h" "$h" > "$dir/inc/$(printf 'h%03d' "$h").h"
  done
  {
    echo "srcpath=src/"
    echo "objpath=obj"
    echo "outname=app"
    echo "makemode=on"
    echo "cflags=-Iinc"
    echo "w*.c"
  } > "$dir/app.wdprj"
  {
    echo "rule cc"
    echo "  command = gcc -MD -MF \$out.d -c -Iinc -I. -I. -o\$out \$in"
    echo "  depfile = \$out.d"
    echo "  deps = gcc"
    echo "rule link"
    echo "  command = gcc @\$out.rsp -oapp"
    echo "  rspfile = \$out.rsp"
    echo "  rspfile_content = \$in"
  } > "$dir/build.ninja"
  echo "all: app" > "$dir/Makefile"
  local objs="" ninja_objs=""
  for ((i = 0; i < count; i++)); do
    local name
    if ((i < half)); then name=$(printf 'w%05d' "$i"); else name=$(printf 'e%05d' "$i"); fi
    printf '#include "h%03d.h"\n#include "h%03d.h"\n#include "h%03d.h"\nint %s;\n' \
      $(( i % headers )) $(( (i * 7 + 1) % headers )) $(( (i * 13 + 2) % headers )) "$name" \
      > "$dir/src/$name.c"
    ((i >= half)) && echo "$name.c" >> "$dir/app.wdprj"
    echo "build obj/ninja/$name.o: cc src/$name.c" >> "$dir/build.ninja"
    printf 'obj/gcc/%s.o: src/%s.c\n\tgcc -c -I. -I. -o$@ $<\n' "$name" "$name" >> "$dir/Makefile"
    objs+=" obj/gcc/$name.o"
    ninja_objs+=" obj/ninja/$name.o"
  done
  echo "build app: link$ninja_objs" >> "$dir/build.ninja"
  printf 'app:%s\n\tgcc $^ -oapp\n' "$objs" >> "$dir/Makefile"
}

echo "Tolvex benchmarks on $(nproc) cores; tolvexc: $tolvexc"

# 1. Script generation at scale.
make_tree "$work/scale" "$sources"
cd "$work/scale"
if wanted 1; then
  t_tvx=$(elapsed_ms "$tvx" -creatscr app.wdprj)
  n_tvx=$(without_pauses "$tvx" -creatscr app.wdprj)
  t_ninja=$(elapsed_ms ninja -t commands)
  lines=$(wc -l < _wdprj.sh)
  # The summary line is the only progress line of script mode.
  report "1. script, $sources sources" "$t_tvx" "ninja -t commands" "$t_ninja" 1 "$n_tvx"
  echo "   (script of $lines lines)"
fi

# 2. Make-mode no-op: everything up to date, each source's three headers
# checked. Both tools first build everything once (tolvexc without its
# pauses, with -jobs when it has it), so that tolvexc has its command log
# and ninja its deps log.
if wanted 2; then
  jobs_option=""
  mkdir -p "$work/probe" && : > "$work/probe/probe.c"
  if (cd "$work/probe" && LD_PRELOAD="$work/no_pause.so" "$tvx" -jobs probe.c >/dev/null 2>&1); then
    jobs_option="-jobs"
  fi
  f_tvx=$(without_pauses "$tvx" $jobs_option app.wdprj)
  f_ninja=$(elapsed_ms ninja)
  t_tvx=$(best_ms 3 elapsed_ms "$tvx" app.wdprj)
  # The no-ops without pauses and ninja's take turns, round by round, so that
  # a change in the machine's load meets all of them; each figure is the best
  # of its rounds.
  n_tvx=-1 t_ninja=-1 j_tvx=-1
  for ((round = 0; round < noop_rounds; round++)); do
    t=$(without_pauses "$tvx" app.wdprj); ((n_tvx < 0 || t < n_tvx)) && n_tvx=$t
    t=$(elapsed_ms ninja); ((t_ninja < 0 || t < t_ninja)) && t_ninja=$t
    if [[ -n $jobs_option ]]; then
      t=$(without_pauses "$tvx" -jobs app.wdprj); ((j_tvx < 0 || t < j_tvx)) && j_tvx=$t
    fi
  done
  compiled=$(LD_PRELOAD="$work/no_pause.so" "$tvx" app.wdprj | grep -c '^\*\*\* .*\.c \*\*\*' || true)
  # The summary, the link command, its output and the result line.
  report "2. make-mode no-op, $sources" "$t_tvx" "ninja (no-op)" "$t_ninja" 4 "$n_tvx"
  if [[ -n $jobs_option ]]; then
    printf '%-30s   with -jobs, without pauses %d ms, ratio %s (%s against the serial no-op)\n' \
      "" "$j_tvx" "$(ratio "$j_tvx" "$t_ninja")" "$(ratio "$j_tvx" "$n_tvx")"
  else
    echo "   (this tolvexc has no -jobs)"
  fi
  echo "   (each no-op figure the best of $noop_rounds rounds, the three taking turns)"
  echo "   ($headers shared headers, 3 per source; sources compiled by the no-op: $compiled;" \
       "first builds: tolvexc $f_tvx ms without pauses${jobs_option:+ with -jobs}, ninja $f_ninja ms)"
  echo "   (the link still runs in tolvexc: it has no up-to-date test for the output)"
fi

# 3. Runner overhead: a full build of few sources, one tool run per source.
if wanted 3; then
  make_tree "$work/runner" "$runner_sources"
  cd "$work/runner"
  sed -i '/^makemode=/d' app.wdprj
  t_tvx=$(elapsed_ms "$tvx" app.wdprj)
  n_tvx=$(without_pauses "$tvx" app.wdprj)
  t_make=$(elapsed_ms make -j1 -B)
  # Each compile shows its command and its output; the summary, the link
  # command, its output and the result line make four more progress lines.
  report "3. runner, $runner_sources compiles" "$t_tvx" "make -j1" "$t_make" $((2 * runner_sources + 4)) "$n_tvx"
fi

# 4. Output capture: one tool that writes 64 MiB.
if wanted 4; then
  mkdir -p "$work/spew" && cd "$work/spew"
  : > big.c
  head -c "$spew_bytes" /dev/zero | tr '\0' 'x' > bytes.txt
  peak() { /usr/bin/time -f '%M' "$@" 2>&1 >/dev/null | tail -n 1; }
  export TRIVIAL_CC_SPEW=$spew_bytes
  t_tvx=$(elapsed_ms "$tvx" -lib big.c)
  n_tvx=$(without_pauses "$tvx" -lib big.c)
  m_tvx=$(peak "$tvx" -lib big.c)
  unset TRIVIAL_CC_SPEW
  t_cat=$(elapsed_ms cat bytes.txt)
  m_cat=$(peak cat bytes.txt)
  # Summary, compile command and output, librarian command and output, result.
  report "4. capture $((spew_bytes / 1048576)) MiB" "$t_tvx" "cat" "$t_cat" 6 "$n_tvx"
  t_tool=$(TRIVIAL_CC_SPEW=$spew_bytes elapsed_ms gcc -c big.c)
  t_pipe=$(TRIVIAL_CC_SPEW=$spew_bytes elapsed_ms sh -c 'gcc -c big.c | cat')
  echo "   the tool alone, writing to /dev/null: $t_tool ms; through a pipe into cat: $t_pipe ms"
  # The same size of compiler-like text, where the error test meets many
  # candidates ("e" is everywhere) and must read every line.
  n_text=$(TRIVIAL_CC_SPEW=$spew_bytes \
    TRIVIAL_CC_SPEW_LINE="src/m017.c:123:45: warning: unused variable 'seventeen' [-Wunused-variable]" \
    without_pauses "$tvx" -lib big.c)
  echo "   $((spew_bytes / 1048576)) MiB of compiler warnings instead: $n_text ms without pauses"
  echo "   peak memory: tolvexc ${m_tvx} KiB, cat ${m_cat} KiB" \
       "(tolvexc holds the whole output, as it must to test it for errors)"
fi
