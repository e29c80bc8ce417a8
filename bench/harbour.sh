#!/usr/bin/env bash
# The real comparison: one generated Harbour application, built side by side
# in one run by tolvexc and by hbmk2 with the real Harbour compiler and gcc,
# every program run and its output checked. Prints each time (the best of
# BENCH_ROUNDS rounds) and its ratio to the matching hbmk2 run: full builds,
# then make mode against hbmk2 -inc (a build that changes nothing, and one
# after a change of one module).
#   bench/harbour.sh [path/to/tolvexc]     (default: build/tolvexc)
# Harbour: $TOLVEX_HARBOUR (the Harbour root, or a script that prints it when
# given "linux"), else shared/harbour/build.sh beside the repository or above.
# Needs gcc and the libraries Harbour programs link with (zlib, pcre).
set -euo pipefail
trap 'echo "bench: failed at line $LINENO" >&2' ERR
root=$(cd "$(dirname "$0")/.." && pwd)
tolvexc=$(realpath "${1:-$root/build/tolvexc}")
modules=${BENCH_MODULES:-200}
c_files=${BENCH_C_FILES:-4}
rounds=${BENCH_ROUNDS:-3}
cores=$(nproc)

# find_harbour and make_harbour_app.
source "$root/bench/harbour_app.sh"
hb=$(find_harbour | tail -n 1)
hbmk2="$hb/bin/hbmk2"
gcc_dir=$(dirname "$(command -v gcc)")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
gcc -O2 -shared -fPIC -o "$work/no_pause.so" "$root/bench/no_pause.c"

# --- The application ---------------------------------------------------------
src="$work/src"
make_harbour_app "$src" "$modules" "$c_files"

# --- The configuration -------------------------------------------------------
# tolvex.ini names the shared Harbour and gives gcc the flags hbmk2 gives it,
# so that both run the same tools on the same work. pkg.ini adds the gcc
# row's default back-quoted pkg-config call, which runs before every compile.
mkdir -p "$work/prog"
cp "$tolvexc" "$work/prog/tolvexc"
tvx="$work/prog/tolvexc"
hbmk2_cflags="-O3 -W -Wall -pipe"
write_ini() {
  cat > "$work/prog/$1" <<INI
[HARBOUR]
harbour_path=$hb
[C_COMPILER]
id=gcc
family=gcc
bin_path=$gcc_dir
harbour_lib_path=$hb/lib
def_cflags=-c $hbmk2_cflags$2
def_linkflagscons=
INI
}
write_ini tolvex.ini ""
write_ini pkg.ini ' `pkg-config --cflags gtk+-2.0`'
tolvex_args=(-gui= -gtcgi -oapp)

# The first run completes the ini files; a one-file build tells whether
# tolvexc knows -jobs.
mkdir -p "$work/probe" && cd "$work/probe"
printf 'int main(void) { return 0; }\n' > one.c
LD_PRELOAD="$work/no_pause.so" "$tvx" -gui= one.c >/dev/null 2>&1 || true
LD_PRELOAD="$work/no_pause.so" "$tvx" -ini=pkg.ini -gui= one.c >/dev/null 2>&1 || true
rm -f one
has_jobs=no
if LD_PRELOAD="$work/no_pause.so" "$tvx" -gui= -jobs=1 one.c >/dev/null 2>&1 && [ -x one ]; then
  has_jobs=yes
fi

# --- Measuring ---------------------------------------------------------------
now_ms() { date +%s%3N; }
declare -A best
# measure NAME COMMAND...: builds in the current directory, runs the program
# and checks its output; keeps the best time of NAME. A failed build or a
# wrong output is reported and counts as no figure.
measure() {
  local name=$1 start end said ms old
  shift
  start=$(now_ms)
  if ! "$@" >build.log 2>&1; then
    echo "warning: $name: the build failed; its log ends:" >&2
    tail -n 5 build.log >&2
    best[$name]=failed
    return
  fi
  end=$(now_ms)
  said=$(./app 2>&1 || true)
  if [ "$said" != "$expected_output" ]; then
    echo "warning: $name: the program said \"$said\", not \"$expected_output\"" >&2
    best[$name]=failed
    return
  fi
  ms=$((end - start)) old=${best[$name]:-}
  if [ -z "$old" ] || { [ "$old" != failed ] && ((ms < old)); }; then best[$name]=$ms; fi
}
# build NAME COMMAND...: measures a build in a fresh copy of the sources.
build() {
  local name=$1 dir="$work/runs/$1"
  shift
  rm -rf "$dir"
  mkdir -p "$work/runs"
  cp -r "$src" "$dir"
  cd "$dir"
  measure "$name" "$@"
}
no_pause() { LD_PRELOAD="$work/no_pause.so" "$@"; }

echo "Harbour application: $modules .prg modules and $c_files .c files, on $cores cores," \
     "best of $rounds rounds; Harbour: $hb"
# The pauses cost the same each time: one round is enough.
build default "$tvx" "${tolvex_args[@]}" "${sources[@]}"
for ((round = 1; round <= rounds; round++)); do
  build nopause no_pause "$tvx" "${tolvex_args[@]}" "${sources[@]}"
  build pkg no_pause "$tvx" -ini=pkg.ini "${tolvex_args[@]}" "${sources[@]}"
  # The commands of the default build as a build script, run by the shell:
  # the tools' own time, with no Tolvex in between.
  build script sh -c "\"\$0\" -creatscr $(printf '%q ' "${tolvex_args[@]}" "${sources[@]}") \
    >/dev/null && sh ./_wdprj.sh" "$tvx"
  if [ "$has_jobs" = yes ]; then
    build jobs1 "$tvx" -jobs=1 "${tolvex_args[@]}" "${sources[@]}"
    build jobs2 "$tvx" -jobs=2 "${tolvex_args[@]}" "${sources[@]}"
    build jobs "$tvx" -jobs "${tolvex_args[@]}" "${sources[@]}"
  fi
  build hbmk2 "$hbmk2" -q0 -oapp "${sources[@]}"
  build hbmk2_2 "$hbmk2" -q0 -jobs=2 -oapp "${sources[@]}"
  build hbmk2_n "$hbmk2" -q0 -jobs="$cores" -oapp "${sources[@]}"
done

figure() {
  local value=${best[$1]:-failed}
  if [ "$value" = failed ]; then echo "failed"; else echo "$value ms"; fi
}
ratio() {
  local a=${best[$1]:-failed} b=${best[$2]:-failed}
  if [ "$a" = failed ] || [ "$b" = failed ]; then echo "-"; return; fi
  awk -v a="$a" -v b="$b" 'BEGIN { if (b <= 0) b = 1; printf "%.2f", a / b }'
}
# row LABEL NAME PEER_LABEL PEER_NAME
row() {
  printf '%-40s %10s   %-22s %10s   ratio %s\n' "$1" "$(figure "$2")" "$3" "$(figure "$4")" \
    "$(ratio "$2" "$4")"
}
jobs_row() {
  if [ "$has_jobs" = yes ]; then
    row "$1" "$2" "$3" "$4"
  else
    printf '%-40s %10s   %-22s %10s\n' "$1" "n/a (no -jobs yet)" "$3" "$(figure "$4")"
  fi
}

row "tolvexc (default)" default "hbmk2 (serial)" hbmk2
row "tolvexc, progress pauses taken out" nopause "hbmk2 (serial)" hbmk2
jobs_row "tolvexc -jobs=1" jobs1 "hbmk2 (serial)" hbmk2
jobs_row "tolvexc -jobs=2" jobs2 "hbmk2 -jobs=2" hbmk2_2
jobs_row "tolvexc -jobs ($cores cores)" jobs "hbmk2 -jobs=$cores" hbmk2_n
echo "Where the serial time goes (pauses taken out):"
row "  the same commands run by sh" script "hbmk2 (serial)" hbmk2
row "  tolvexc, pauses taken out" nopause "commands run by sh" script
row "  with the gcc row's pkg-config call" pkg "without it" nopause
echo "  tolvexc runs $((2 * modules + 1)) Harbour and gcc steps for the modules, $c_files more" \
     "compiles and the link, one process each;"
echo "  hbmk2 runs the Harbour compiler inside itself and hands gcc all C files in one call."

# --- Make mode ---------------------------------------------------------------
# The same application in make mode, from a project file, against hbmk2
# -inc, each in a directory of its own: a first build, then builds that
# change nothing, then builds after one module was changed (a comment line
# more, written after the last build).
make_dir="$work/make"
rm -rf "$make_dir" && mkdir -p "$make_dir"
cp -r "$src" "$make_dir/tolvexc" && cp -r "$src" "$make_dir/hbmk2"
{
  printf 'makemode=on\nobjpath=obj\nguilib=\ngtlib=gtcgi\noutname=app\n'
  printf '%s\n' "${sources[@]}"
} > "$make_dir/tolvexc/app.wdprj"
jobs_option=()
if [ "$has_jobs" = yes ]; then jobs_option=(-jobs); fi
# timed NAME DIR COMMAND...: measures a build in DIR, as it stands.
timed() {
  local name=$1
  cd "$2"
  shift 2
  measure "$name" "$@"
}
change_module() {
  echo "// changed $2" >> "$1/m100.prg"
  touch -d '+2 seconds' "$1/m100.prg"
  sleep 2
}
make_tvx() { "$@" "${jobs_option[@]}" app.wdprj; }
hbmk2_inc() { "$hbmk2" -inc -q0 -oapp "${sources[@]}"; }
timed make_first "$make_dir/tolvexc" make_tvx no_pause "$tvx"
timed inc_first "$make_dir/hbmk2" hbmk2_inc
timed noop_default "$make_dir/tolvexc" "$tvx" app.wdprj
for ((round = 1; round <= rounds; round++)); do
  timed noop "$make_dir/tolvexc" no_pause "$tvx" app.wdprj
  timed inc_noop "$make_dir/hbmk2" hbmk2_inc
done
change_module "$make_dir/tolvexc" default
timed one_default "$make_dir/tolvexc" "$tvx" app.wdprj
for ((round = 1; round <= rounds; round++)); do
  change_module "$make_dir/tolvexc" "$round"
  timed one "$make_dir/tolvexc" no_pause "$tvx" app.wdprj
  change_module "$make_dir/hbmk2" "$round"
  timed inc_one "$make_dir/hbmk2" hbmk2_inc
done
echo "Make mode (a project file with makemode=on) against hbmk2 -inc:"
row "  first build${jobs_option:+ (-jobs)}, pauses taken out" make_first "hbmk2 -inc" inc_first
row "  nothing changed (default)" noop_default "hbmk2 -inc" inc_noop
row "  nothing changed, pauses taken out" noop "hbmk2 -inc" inc_noop
row "  one module changed (default)" one_default "hbmk2 -inc" inc_one
row "  one module changed, pauses taken out" one "hbmk2 -inc" inc_one
echo "  tolvexc links on every build, as its make mode always does; hbmk2 -inc links only" \
     "when an object changed."
