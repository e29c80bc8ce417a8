#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs each from its seed corpus for a
# bounded time (FUZZ_SECONDS each, 20 by default). Findings are kept in
# build-fuzz/findings/ and fail the run.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-20}
jobs=$(nproc 2>/dev/null || echo 2)
flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fsanitize=fuzzer-no-link -g -O1"

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DTOLVEX_BUILD_TESTS=OFF -DTOLVEX_BUILD_FUZZERS=ON -DCMAKE_CXX_FLAGS="$flags" >/dev/null
cmake --build build-fuzz -j "$jobs"

mkdir -p build-fuzz/findings
status=0
for corpus in fuzz/corpus/*/; do
  name=$(basename "$corpus")
  target=build-fuzz/fuzz/${name}_fuzzer
  [ -x "$target" ] || continue
  work=build-fuzz/corpus/$name
  mkdir -p "$work"
  echo "fuzzing $name for ${seconds}s"
  if ! "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix=build-fuzz/findings/"$name"- "$work" "$corpus" 2>build-fuzz/"$name".log; then
    echo "$name: finding, see build-fuzz/$name.log"
    tail -n 40 build-fuzz/"$name".log
    status=1
  fi
done
exit $status
