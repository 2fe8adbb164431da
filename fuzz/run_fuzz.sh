#!/bin/sh
# Builds the libFuzzer targets in build-fuzz and runs each for SECONDS
# seconds (default 60), starting from its seed corpus in fuzz/corpus/<target>/.
# The corpus is copied to a temporary folder first, so a run never writes
# into the repository. Exit status 1 when any target crashes, leaks, runs out
# of its memory limit or hangs on one input; the input that did it is kept
# under build-fuzz/artifacts/ and named on standard error.
#
#   sh fuzz/run_fuzz.sh [SECONDS]
set -eu

seconds=${1:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD:-$root/build-fuzz}
jobs=$(nproc 2>/dev/null || echo 2)
targets="item_reader_fuzz line_reader_fuzz short_name_fuzz decoder_fuzz scan_fuzz config_fuzz part_header_fuzz html_text_fuzz"

command -v clang++ >/dev/null 2>&1 || { echo "run_fuzz.sh: clang++ is needed" >&2; exit 1; }

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DATTXFER_FUZZ=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# shellcheck disable=SC2086
cmake --build "$build" -j "$jobs" --target $targets

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT INT TERM
mkdir -p "$build/artifacts"

failed=""
for target in $targets; do
  corpus="$scratch/$target"
  mkdir -p "$corpus"
  if [ -d "$root/fuzz/corpus/$target" ]; then
    cp -R "$root/fuzz/corpus/$target/." "$corpus/"
  fi
  echo "== $target for ${seconds}s"
  # Memory bounded (rss), inputs up to 1 MiB, no single input over 10 s
  # (a whole 1 MiB message takes well under a second here: more means work
  # that grows faster than the input). A small ASan quarantine keeps the
  # rss close to what the program itself holds.
  if ASAN_OPTIONS="quarantine_size_mb=16:${ASAN_OPTIONS:-}" \
      "$build/fuzz/$target" -max_total_time="$seconds" -rss_limit_mb=512 \
      -malloc_limit_mb=512 -max_len=1048576 -timeout=10 -print_final_stats=1 \
      -artifact_prefix="$build/artifacts/$target-" "$corpus" \
      >"$scratch/$target.log" 2>&1; then
    grep -E '^stat::number_of_executed_units' "$scratch/$target.log" || true
  else
    cat "$scratch/$target.log" >&2
    echo "run_fuzz.sh: $target failed; the input is in $build/artifacts/" >&2
    failed="$failed $target"
  fi
done

if [ -n "$failed" ]; then
  echo "run_fuzz.sh: failed:$failed" >&2
  exit 1
fi
echo "run_fuzz.sh: every target ran ${seconds}s without a crash"
