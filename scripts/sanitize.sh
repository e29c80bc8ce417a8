#!/usr/bin/env bash
# Builds Tolvex and its whole test suite (unit and black-box, fake tools
# included) with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan, and runs it. Every sanitizer report, from a test or from a
# program a test started, goes to build-asan/sanitizer/ and fails the run.
# The compiler is g++ unless CXX names another (clang++ works too).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
cxx=${CXX:-g++}
sanitizers="-fsanitize=address,undefined -fno-sanitize-recover=undefined"

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_CXX_FLAGS="$sanitizers -fno-omit-frame-pointer -O1" \
  -DCMAKE_EXE_LINKER_FLAGS="$sanitizers" >/dev/null
cmake --build build-asan -j "$jobs"

reports=$PWD/build-asan/sanitizer
rm -rf "$reports"
mkdir -p "$reports"
export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1:log_path=$reports/asan"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:log_path=$reports/ubsan"

status=0
ctest --test-dir build-asan --output-on-failure -j 2 || status=1
if compgen -G "$reports/*" >/dev/null; then
  echo "sanitizer reports:" >&2
  for report in "$reports"/*; do
    echo "--- $report" >&2
    cat "$report" >&2
  done
  status=1
fi
exit $status
