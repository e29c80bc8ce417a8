#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer into build-fuzz, and runs each one from its seed
# corpus in fuzz/corpus/<name>/ for FUZZ_SECONDS (20 by default). An input
# that crashes, takes more than FUZZ_TIMEOUT seconds (10) or more than
# FUZZ_RSS_MB megabytes (2048) fails the run; it is kept in build-fuzz/findings/.
# What the targets learn is kept in build-fuzz/corpus/ for the next run and
# is never committed.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-20}
timeout=${FUZZ_TIMEOUT:-10}
rss_mb=${FUZZ_RSS_MB:-2048}
jobs=$(nproc 2>/dev/null || echo 2)

for tool in clang clang++; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool not found: install clang and libclang-rt-dev (or libclang-rt-14-dev)" >&2
    exit 1
  fi
done

flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fsanitize=fuzzer-no-link -g -O1"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DTOLVEX_BUILD_TESTS=OFF -DTOLVEX_BUILD_FUZZERS=ON -DCMAKE_CXX_FLAGS="$flags" >/dev/null
cmake --build build-fuzz -j "$jobs"

findings=build-fuzz/findings
mkdir -p "$findings"
status=0
for corpus in fuzz/corpus/*/; do
  name=$(basename "$corpus")
  target=build-fuzz/fuzz/${name}_fuzzer
  if [ ! -x "$target" ]; then
    echo "$name: no target $target for the corpus $corpus" >&2
    status=1
    continue
  fi
  work=build-fuzz/corpus/$name
  log=build-fuzz/$name.log
  mkdir -p "$work"
  if "$target" -max_total_time="$seconds" -timeout="$timeout" -rss_limit_mb="$rss_mb" \
      -print_final_stats=1 -artifact_prefix="$findings/$name-" "$work" "$corpus" 2>"$log"; then
    echo "$name: $(grep -E '^#[0-9]+' "$log" | tail -n 1)"
  else
    echo "$name: FINDING, see $log; reproduce with $target $findings/$name-*" >&2
    tail -n 40 "$log" >&2
    status=1
  fi
done
exit $status
