#!/usr/bin/env bash
# Builds Tolvex and runs every test suite: natively on Linux, then for
# Windows with the MinGW-w64 cross compiler, whose tests run under Wine, then
# the two packages (scripts/packages.sh), then the whole suite under the
# sanitizers, then the fuzzers for a bounded time
# (FUZZ_SECONDS each, 20 by default, 10 on fewer than 8 cores).
#
# The Harbour suite (tests/harbour) builds real Harbour programs and runs
# them. It takes the Harbour prefixes from TOLVEX_HARBOUR (a Linux Harbour)
# and TOLVEX_HARBOUR_WIN (a MinGW-w64 Harbour, as a Linux path); where one is
# not given, it is built with shared/harbour/build.sh beside the repository.
# The Linux run gets both: it also builds Windows programs on Linux with the
# MinGW Harbour's libraries and runs them under Wine.
# Without either, that half of the suite is skipped, and the run says why;
# under CI (CI=true) a Harbour that cannot be had fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)

for tool in x86_64-w64-mingw32-g++-posix wine wineboot wineserver clang++; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool not found: install the packages that .ci/run names (or run .ci/run)" >&2
    exit 1
  fi
done

# Wine runs quietly in a prefix of its own for this run, without a display.
wine_prefix=$(mktemp -d "${TMPDIR:-/tmp}/tolvex-wine.XXXXXX")
export WINEPREFIX="$wine_prefix" WINEDEBUG=-all
no_display() { env -u DISPLAY -u WAYLAND_DISPLAY "$@"; }
wine_boot_pid=
harbour_log=$(mktemp -d "${TMPDIR:-/tmp}/tolvex-harbour.XXXXXX")
harbour_pids=()  # TARGET:PID of the Harbour builds running
cleanup() {
  if [ -n "$wine_boot_pid" ]; then kill "$wine_boot_pid" 2>/dev/null || true; fi
  for entry in "${harbour_pids[@]}"; do kill "${entry#*:}" 2>/dev/null || true; done
  # The prefix is removed only once its wineserver has ended.
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  rm -rf "$wine_prefix" "$harbour_log"
}
trap cleanup EXIT

# The prefix takes a few seconds to set up: do it while the Linux suite runs.
# Windows does not hide names that begin with a dot; Wine does unless told.
init_wine_prefix() {
  WINEDLLOVERRIDES="mscoree,mshtml=" no_display wineboot -i &&
    no_display wine reg add 'HKCU\Software\Wine' /v ShowDotFiles /d Y /f
}
init_wine_prefix >"$wine_prefix/init.log" 2>&1 &
wine_boot_pid=$!

# The Harbour builds take a minute or two the first time on a machine (later
# calls return at once): they run while Tolvex builds. The Windows one needs
# the Linux one, which build.sh builds first (the second call waits for it).
harbour_build=$(dirname "$PWD")/shared/harbour/build.sh
# start_harbour TARGET VARIABLE: builds that Harbour unless VARIABLE names one.
start_harbour() {
  if [ -n "${!2:-}" ]; then
    echo "${!2}" >"$harbour_log/$1.prefix"
  elif [ -x "$harbour_build" ]; then
    "$harbour_build" "$1" >"$harbour_log/$1.prefix" 2>"$harbour_log/$1.log" &
    harbour_pids+=("$1:$!")
  fi
}
start_harbour linux TOLVEX_HARBOUR
start_harbour windows TOLVEX_HARBOUR_WIN
# use_harbour TARGET VARIABLE: waits for that Harbour and exports VARIABLE,
# or says why the Harbour suite of that platform is skipped.
use_harbour() {
  local why=""
  for entry in "${harbour_pids[@]}"; do
    if [ "${entry%%:*}" = "$1" ] && ! wait "${entry#*:}"; then
      why="the Harbour build failed: $(tail -5 "$harbour_log/$1.log")"
    fi
  done
  local prefix=""
  [ -f "$harbour_log/$1.prefix" ] && prefix=$(tail -1 "$harbour_log/$1.prefix")
  if [ -z "$why" ] && [ -z "$prefix" ]; then
    why="$2 is not set and $harbour_build does not exist"
  fi
  if [ -z "$why" ] && [ ! -d "$prefix/bin" ]; then why="$prefix holds no Harbour (no bin/)"; fi
  if [ -n "$why" ]; then
    unset "$2"
    echo "Harbour suite ($1): skipped: $why"
    if [ "${CI:-}" = true ]; then
      echo "CI needs the real Harbour" >&2
      exit 1
    fi
    return
  fi
  echo "Harbour suite ($1): Harbour in $prefix"
  export "$2=$prefix"
}

# Every suite runs; the script fails when any of them failed.
failed=0
suites_passed=0
suites_failed=0
# count STATUS: tallies one suite.
count() {
  if [ "$1" -eq 0 ]; then suites_passed=$((suites_passed + 1)); else suites_failed=$((suites_failed + 1)); failed=1; fi
}

# A wineserver that stays for the whole run: one that ends between two cases
# races with the next case's start ("recvmsg: Connection reset by peer").
# The one left from earlier is ended first, and a first Wine program (the
# command given) must answer before ctest starts: a start that hangs is
# ended and tried again.
#
# Every program Wine starts keeps the standard error of the one that started
# it, and so do the processes Wine starts on demand: the services with the
# first program, the desktop (explorer.exe) with the first console, which
# lives as long as some program uses the desktop. Started by a case, they
# hold that case's output pipe, and ctest waits for it: the case hangs after
# it has passed (for as long as cases keep the desktop busy, up to ctest's
# limit). So the first program starts the services here, and a program that
# sleeps in a console of its own for the whole run starts the desktop and
# keeps it, both with their output going nowhere.
wine_ready() {
  for try in 1 2 3; do
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    no_display wineserver -p
    if timeout 60 env -u DISPLAY -u WAYLAND_DISPLAY "$@" >/dev/null 2>&1 </dev/null &&
      timeout 60 env -u DISPLAY -u WAYLAND_DISPLAY wine start /min ping -n 86400 127.0.0.1 \
        </dev/null >/dev/null 2>&1; then
      return 0
    fi
    echo "Wine did not answer (try $try)" >&2
  done
  return 1
}

wait_wine_prefix() {
  [ -n "$wine_boot_pid" ] || return 0
  if ! wait "$wine_boot_pid"; then
    wine_boot_pid=
    echo "Wine prefix could not be set up:" >&2
    cat "$wine_prefix/init.log" >&2
    exit 1
  fi
  wine_boot_pid=
}

echo "=== Linux"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVEX_BUILD_TESTS=ON
cmake --build build -j "$jobs"
use_harbour linux TOLVEX_HARBOUR
# The Linux Harbour suite also builds Windows programs with the MinGW
# Harbour's libraries and runs them under Wine.
wait_wine_prefix
wine_ready wine cmd /c exit
use_harbour windows TOLVEX_HARBOUR_WIN
status=0; ctest --test-dir build --output-on-failure -j "$jobs" || status=1; count $status

echo "=== Windows (MinGW-w64, tests under Wine)"
cmake -S . -B build-win -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVEX_BUILD_TESTS=ON \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
cmake --build build-win -j "$jobs"
wine_ready wine build-win/tests/tolvex_tests.exe --gtest_list_tests
status=0
no_display ctest --test-dir build-win --output-on-failure --timeout 900 -j "$jobs" || status=1
count $status

echo "=== Packages (the Debian package and the Windows zip, installed and run)"
status=0; no_display ./scripts/packages.sh || status=1; count $status

echo "=== Sanitizers (AddressSanitizer, UndefinedBehaviorSanitizer)"
status=0; ./scripts/sanitize.sh || status=1; count $status

echo "=== Fuzzers"
# 20 s per fuzzer, 10 s on a small machine, where the suites above take longest.
fuzz_seconds=20
[ "$jobs" -ge 8 ] || fuzz_seconds=10
status=0; FUZZ_SECONDS=${FUZZ_SECONDS:-$fuzz_seconds} ./scripts/fuzz.sh || status=1; count $status

echo "suites: $suites_passed passed, $suites_failed failed"
exit "$failed"
