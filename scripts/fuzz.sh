#!/usr/bin/env bash
# Builds the fuzzers with Clang in build-fuzz and runs them side by side for
# a bounded time: the data file reader from the seeds in fuzz/corpus, the font
# collection reader from small fonts that fuzz/font_seeds.py makes (hand-made
# shapes, and the layout of the collections and fonts installed here). On two
# cores each has one; on one they share it. Fails on any finding: a crash, a
# sanitizer report, a leak, an input slower than the timeout or over the memory limit.
#   scripts/fuzz.sh [SECONDS]    (60 by default)
# Findings are kept in build-fuzz/findings/, named after their target, to be replayed with
#   build-fuzz/fuzz/fuzz_datafile FILE    or    build-fuzz/fuzz/fuzz_fontcollection FILE
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
dir=build-fuzz
[ -f "$dir/CMakeCache.txt" ] || cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DHKFORM_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build "$dir" --target fuzz_datafile fuzz_fontcollection

# New inputs go to scratch corpora; the committed seeds stay as they are.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$dir/findings" "$scratch/data" "$scratch/font"
fonts=$(find /usr/share/fonts -type f \( -name '*.ttc' -o -name 'Symbola*' \) 2>/dev/null | sort)
# shellcheck disable=SC2086 # one font a word
python3 fuzz/font_seeds.py "$scratch/font-seeds" $fonts

fuzz() {
    local target=$1
    shift
    "$dir/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$dir/findings/$target-" -print_final_stats=1 "$@" >"$dir/$target.log" 2>&1
}
fuzz fuzz_datafile -max_len=65536 -dict=fuzz/json.dict "$scratch/data" fuzz/corpus &
data=$!
# Fonts are megabytes, but every check of the reader is reached with a few
# hundred bytes; short inputs keep the runs many.
fuzz fuzz_fontcollection -max_len=4096 -dict=fuzz/font.dict "$scratch/font" "$scratch/font-seeds" &
font=$!

failed=0
report() {
    local target=$1 status=0 runs
    wait "$2" || status=$?
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/$target.log")
    if [ $status -ne 0 ]; then
        tail -n 60 "$dir/$target.log" >&2
        echo "fuzzing $target found a fault after ${runs:-?} runs; see $dir/$target.log and $dir/findings/" >&2
        failed=1
    else
        echo "fuzzing $target: ${runs} runs in ${seconds} s without a finding"
    fi
}
report fuzz_datafile $data
report fuzz_fontcollection $font
exit $failed
