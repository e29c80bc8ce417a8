#!/usr/bin/env bash
# C compiles through a launcher: the Harbour application of bench/harbour.sh
# (200 modules) built by tolvexc with ccache (cold cache, then a clean
# rebuild from the cache) side by side with hbmk2's rebuild of the same
# sources, and built with distcc on two loopback distccd daemons against the
# local build. Every program built is run and its output checked.
#   bench/launcher.sh [path/to/tolvexc]     (default: build/tolvexc)
# Harbour as for bench/harbour.sh ($TOLVEX_HARBOUR); needs gcc, distcc and
# ccache.
set -euo pipefail
trap 'echo "bench: failed at line $LINENO" >&2' ERR
root=$(cd "$(dirname "$0")/.." && pwd)
tolvexc=$(realpath "${1:-$root/build/tolvexc}")
modules=${BENCH_MODULES:-200}
c_files=${BENCH_C_FILES:-4}
jobs=${BENCH_JOBS:-$(nproc)}
for tool in gcc distcc distccd ccache; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is missing" >&2; exit 1; }
done

work=$(mktemp -d)
chmod 755 "$work"  # the distccd daemons run as nobody and write below it
daemon_pids=()
cleanup() {
  for pid in "${daemon_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
gcc -O2 -shared -fPIC -o "$work/no_pause.so" "$root/bench/no_pause.c"
source "$root/bench/harbour_app.sh"
harbour=$(find_harbour | tail -n 1)
src="$work/src"
make_harbour_app "$src" "$modules" "$c_files"
compiles=$((modules + 1 + c_files))

# copy_tree NAME [LAUNCHER]: a fresh copy of the sources with tolvexc and a
# tolvex.ini beside it.
copy_tree() {
  local dir="$work/$1"
  rm -rf "$dir"
  cp -r "$src" "$dir"
  cp "$tolvexc" "$dir/tolvexc"
  {
    echo "[HARBOUR]"
    echo "harbour_path=$harbour"
    echo "[C_COMPILER]"
    echo "id=gcc"
    echo "bin_path=/usr/bin"
    echo "harbour_lib_path=$harbour/lib"
    echo "def_cflags=-c -O3 -W -Wall -pipe"  # what hbmk2 gives gcc
    echo "def_linkflagscons="
    if [ -n "${2:-}" ]; then echo "launcher=$2"; fi
  } > "$dir/tolvex.ini"
  echo "$dir"
}

now_ms() { date +%s%3N; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b <= 0) b = 1; printf "%.2f", a / b }'; }
# timed DIR PROGRAM COMMAND...: runs the build in DIR and prints its
# milliseconds; the build must succeed and PROGRAM must print the sum.
timed() {
  local dir=$1 program=$2 start end
  shift 2
  rm -f "$dir/$program"
  start=$(now_ms)
  (cd "$dir" && "$@") > "$dir/build.log" 2>&1 || { echo "bench: build failed in $dir:" >&2; tail -20 "$dir/build.log" >&2; exit 1; }
  end=$(now_ms)
  if [ "$("$dir/$program" 2>&1)" != "$expected_output" ]; then
    echo "bench: $dir/$program printed the wrong result" >&2
    exit 1
  fi
  echo $((end - start))
}
row() { printf '%-44s %7d ms   %s\n' "$1" "$2" "${3:-}"; }

tolvex_args=(-gui= -gtcgi -oapp "${sources[@]}")
# -jobs is there when tolvexc takes it: with no files it shows the usage.
if "$tolvexc" -jobs=2 >/dev/null 2>&1; then has_jobs=1; else has_jobs=0; fi

echo "Launcher benchmarks on $(nproc) cores: $modules .prg modules and $c_files .c files;" \
     "tolvexc: $tolvexc"

# 1. ccache against hbmk2. A build meets two 50 ms progress pauses per
# module, which outweigh the compiles; each tolvexc case runs a second time
# with them taken out (bench/no_pause.c, preloaded), in a cache of its own.
no_pause=(env LD_PRELOAD="$work/no_pause.so")
dir=$(copy_tree hbmk2)
t_hbmk2=$(timed "$dir" app "$harbour/bin/hbmk2" -q0 -rebuild -oapp "${sources[@]}")
dir=$(copy_tree plain)
t_plain=$(timed "$dir" app ./tolvexc "${tolvex_args[@]}")
n_plain=$(timed "$dir" app "${no_pause[@]}" ./tolvexc "${tolvex_args[@]}")
dir=$(copy_tree ccache ccache)
export CCACHE_DIR="$work/ccache"
t_cold=$(timed "$dir" app ./tolvexc "${tolvex_args[@]}")
t_warm=$(timed "$dir" app ./tolvexc "${tolvex_args[@]}")
hits() { ccache --print-stats | awk '$1 ~ /^(direct|preprocessed)_cache_hit$/ { n += $2 } END { print n }'; }
t_hits=$(hits)
export CCACHE_DIR="$work/ccache-no-pause"
n_cold=$(timed "$dir" app "${no_pause[@]}" ./tolvexc "${tolvex_args[@]}")
n_warm=$(timed "$dir" app "${no_pause[@]}" ./tolvexc "${tolvex_args[@]}")
n_hits=$(hits)
printf '%-44s %10s   %s\n' "" "tolvexc" "without the pauses"
row2() { printf '%-44s %7d ms   %7d ms   %s\n' "$1" "$2" "$3" "${4:-}"; }
printf '%-44s %7d ms\n' "hbmk2 -rebuild" "$t_hbmk2"
row2 "tolvexc, no launcher" "$t_plain" "$n_plain" "vs hbmk2 $(ratio "$n_plain" "$t_hbmk2")"
row2 "tolvexc, ccache, cold cache" "$t_cold" "$n_cold" "vs no launcher $(ratio "$n_cold" "$n_plain")"
row2 "tolvexc, ccache, clean rebuild from cache" "$t_warm" "$n_warm" \
  "vs cold $(ratio "$n_warm" "$n_cold"), vs hbmk2 $(ratio "$n_warm" "$t_hbmk2")"
echo "  (ratios of the figures without the pauses; ccache hits in the rebuilds: $t_hits and $n_hits of $compiles compiles each)"
unset CCACHE_DIR

# 2. distcc on two loopback daemons against the local build.
daemons="$work/daemons"
mkdir -p "$daemons" "$work/distcc-state"
chmod 777 "$daemons"  # distccd runs as nobody
hosts=""
port=$((30000 + $$ % 20000))
for ((try = 0; try < 10 && ${#daemon_pids[@]} < 2; try++)); do
  port=$((port + 7))
  distccd --daemon --user nobody --allow 127.0.0.1 --listen 127.0.0.1 --port "$port" \
    --jobs "$jobs" --log-file "$daemons/$port.log" --pid-file "$daemons/$port.pid" </dev/null || continue
  for _ in $(seq 50); do [ -s "$daemons/$port.pid" ] && break; sleep 0.1; done
  [ -s "$daemons/$port.pid" ] || continue
  daemon_pids+=("$(cat "$daemons/$port.pid")")
  hosts+=" 127.0.0.1:$port/$jobs"
done
[ ${#daemon_pids[@]} -eq 2 ] || { echo "bench: distccd did not start:" >&2; cat "$daemons"/*.log >&2; exit 1; }
export DISTCC_DIR="$work/distcc-state" DISTCC_FALLBACK=0
compiled() { cat "$daemons"/*.log | grep -c COMPILE_OK || true; }

dir=$(copy_tree distcc distcc)
t_distcc=$(DISTCC_HOSTS="--randomize$hosts" timed "$dir" app ./tolvexc "${tolvex_args[@]}")
row "tolvexc, distcc, serial" "$t_distcc" "vs no launcher $(ratio "$t_distcc" "$t_plain")"
if [ "$has_jobs" = 1 ]; then
  dir=$(copy_tree local-jobs)
  t_local=$(timed "$dir" app ./tolvexc -jobs="$jobs" "${tolvex_args[@]}")
  dir=$(copy_tree distcc-jobs distcc)
  many=$((2 * jobs))
  t_djobs=$(DISTCC_HOSTS="$hosts" timed "$dir" app ./tolvexc -jobs="$many" "${tolvex_args[@]}")
  row "tolvexc -jobs=$jobs, local" "$t_local" \
    "vs serial without the pauses $(ratio "$t_local" "$n_plain"), vs hbmk2 $(ratio "$t_local" "$t_hbmk2")"
  row "tolvexc -jobs=$many, distcc" "$t_djobs" "vs local -jobs $(ratio "$t_djobs" "$t_local")"
else
  printf '%-44s %10s\n' "tolvexc -jobs, local" "n/a" "tolvexc -jobs, distcc" "n/a"
  echo "  (this tolvexc has no -jobs)"
fi
echo "  (the daemons compiled $(compiled) files in the distcc builds; both run on this machine)"
