#!/usr/bin/env bash
# Builds each libFuzzer target with clang and runs it for a few seconds on its corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-10}
out=build-fuzz
mkdir -p "$out"
shopt -s nullglob
for target in tests/fuzz/*_fuzz.cpp; do
  name=$(basename "$target" .cpp)
  sources=$(sed -n 's|^// fuzz-sources: ||p' "$target")
  # The text routines stand on ICU.
  clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -Isrc \
    "$target" $sources $(pkg-config --cflags --libs icu-uc icu-i18n) -o "$out/$name"
  corpus="tests/fuzz/corpus/${name%_fuzz}"
  work="$out/corpus-$name"
  mkdir -p "$corpus" "$work"
  echo "fuzzing $name for ${seconds}s"
  "$out/$name" -max_total_time="$seconds" -max_len=4096 "$work" "$corpus" 2>"$out/$name.log" \
    || { tail -n 40 "$out/$name.log"; exit 1; }
done
echo "fuzzers: no crashes"
