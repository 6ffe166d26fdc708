#!/usr/bin/env bash
# Builds the data file fuzzer with Clang in build-fuzz and runs it for a
# bounded time from the seeds in fuzz/corpus. Fails on any finding: a crash, a
# sanitizer report, a leak, an input slower than the timeout or over the memory limit.
#   scripts/fuzz.sh [SECONDS]    (60 by default)
# Findings are kept in build-fuzz/findings/ to be replayed with
#   build-fuzz/fuzz/fuzz_datafile FILE
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
dir=build-fuzz
[ -f "$dir/CMakeCache.txt" ] || cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DHKFORM_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build "$dir" --target fuzz_datafile

# New inputs go to a scratch corpus; the committed seeds stay as they are.
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
mkdir -p "$dir/findings"
log="$dir/fuzz.log"
status=0
"$dir/fuzz/fuzz_datafile" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
    -dict=fuzz/json.dict -artifact_prefix="$dir/findings/" -print_final_stats=1 \
    "$corpus" fuzz/corpus >"$log" 2>&1 || status=$?
runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
if [ $status -ne 0 ]; then
    tail -n 60 "$log" >&2
    echo "fuzzing found a fault after ${runs:-?} runs; see $log and $dir/findings/" >&2
    exit 1
fi
echo "fuzzing: ${runs} runs in ${seconds} s without a finding"
