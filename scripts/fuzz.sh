#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (build/fuzz) and runs each for SECONDS from its seed corpus:
#   scripts/fuzz.sh [SECONDS] [TARGET ...]        (default: 30 seconds, every target)
# Inputs the fuzzer finds go to a scratch folder, not into the committed corpus; a crashing input is kept in
# build/fuzz/artifacts/ and the script fails.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(decode_image_fuzz payload_fuzz activity_data_fuzz streak_records_fuzz iso8601_fuzz hex_color_fuzz string_catalog_fuzz)
fi

scripts/install-deps.sh
if [ ! -f build/fuzz/build.ninja ]; then
  cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
    -DCMAKE_CXX_COMPILER=clang++ $(scripts/compiler-cache.sh) -DCOMPANION_BUILD_FUZZ=ON -DCOMPANION_BUILD_TESTS=OFF \
    -DCOMPANION_BUILD_BENCH=OFF >/dev/null
fi
cmake --build build/fuzz --target "${targets[@]}"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p build/fuzz/artifacts
# The targets run side by side, as many at once as there are CPUs to use: on two cores the step takes half
# as long, and each fuzzer still gets its SECONDS.
run_one() {
  local target=$1 seeds=fuzz/corpus/$1
  # The image decoders start from the bundle's own pictures; the text parsers from small committed seeds.
  [ "$target" = decode_image_fuzz ] && seeds=resources/Assets
  mkdir -p "$scratch/$target"
  if build/fuzz/"$target" -max_total_time="$seconds" -rss_limit_mb=1024 -max_len=65536 \
    -artifact_prefix=build/fuzz/artifacts/"$target"- "$scratch/$target" "$seeds" >"$scratch/$target.log" 2>&1; then
    echo "fuzz: $target: $(grep -Eo '#[0-9]+[[:space:]]+DONE[[:space:]]+cov: [0-9]+' "$scratch/$target.log" | tail -1 || true)"
  else
    echo "fuzz: $target FAILED; its log ends:" >&2
    tail -40 "$scratch/$target.log" >&2
    return 1
  fi
}
parallel=$(nproc)
status=0
pids=()
for target in "${targets[@]}"; do
  run_one "$target" &
  pids+=($!)
  if [ ${#pids[@]} -ge "$parallel" ]; then
    wait "${pids[0]}" || status=1
    pids=("${pids[@]:1}")
  fi
done
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
exit $status
