#!/usr/bin/env bash
# Builds the benchmarks (Release, in build-bench) and runs them all: the
# in-process Google Benchmark suite, the start-up programs side by side under
# hyperfine on the offscreen platform, and their peak resident memory. Ends
# with one table; the raw results stay in build-bench/results.
#   scripts/bench.sh
# BENCH_REPETITIONS (default 3) repeats each in-process benchmark; BENCH_ROUNDS
# (default 3) hyperfine runs of BENCH_RUNS (default 30) runs a program time
# the start-up programs. Not part of ./test.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
scripts/deps.sh "${BUILD_PACKAGES[@]}" "${BENCH_PACKAGES[@]}"

jobs=$(nproc)
configure() {
    local dir=$1
    shift
    [ -f "$dir/CMakeCache.txt" ] || cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DHKFORM_BENCH=ON \
        -DBUILD_TESTING=OFF "$@" >/dev/null
}

echo "== building"
configure build-bench
cmake --build build-bench -j "$jobs" --target hkform_bench startup_form startup_bare
font=$(sed -n 's/^HKFORM_PDF_FONT:[A-Z]*=//p' build-bench/CMakeCache.txt)
[ -f "$font" ] || { echo "the export font $font is missing; the export benchmarks need it" >&2; exit 1; }
# The same program with the export font at a path only FONT_PATH names (the
# user interface cannot pick that file), and with no file at FONT_PATH.
mkdir -p build-bench-font
cp -u "$font" build-bench-font/export-font.ttc
configure build-bench-font -DHKFORM_PDF_FONT="$PWD/build-bench-font/export-font.ttc"
configure build-bench-nofont -DHKFORM_PDF_FONT="$PWD/build-bench-nofont/no-such-font.ttc"
for dir in build-bench-font build-bench-nofont; do
    cmake --build "$dir" -j "$jobs" --target startup_form
done

out=build-bench/results
mkdir -p "$out"
export QT_QPA_PLATFORM=offscreen
bare=build-bench/bench/startup_bare
form=build-bench/bench/startup_form
withfont=build-bench-font/bench/startup_form
nofont=build-bench-nofont/bench/startup_form

echo "== in-process benchmarks"
build-bench/bench/hkform_bench --benchmark_repetitions="${BENCH_REPETITIONS:-3}" \
    --benchmark_report_aggregates_only=true --benchmark_out="$out/gbench.json" --benchmark_out_format=json \
    | tee "$out/gbench.txt"

echo "== whole process, exec to first frame and exit"
# Each round is one hyperfine run of all four programs; the order rotates
# from round to round, as a loaded machine drifts within a run.
names=(bare form form-font-private form-no-font)
programs=("$bare" "$form" "$withfont" "$nofont")
rm -f "$out"/hyperfine-*.json
: >"$out/hyperfine.txt"
for round in $(seq "${BENCH_ROUNDS:-3}"); do
    commands=()
    for i in 0 1 2 3; do
        k=$(((i + round - 1) % 4))
        commands+=(-n "${names[$k]}" "${programs[$k]}")
    done
    hyperfine -N --warmup 5 --runs "${BENCH_RUNS:-30}" --export-json "$out/hyperfine-$round.json" "${commands[@]}" \
        | tee -a "$out/hyperfine.txt"
done

echo "== peak resident memory"
: >"$out/memory.txt"
for _ in 1 2 3 4 5; do
    for i in 0 1 2 3; do
        /usr/bin/time -f "${names[$i]} %M" -a -o "$out/memory.txt" "${programs[$i]}" 2>/dev/null
    done
done

# Registered lazily: start-up may look at the file, but must not open it.
strace -f -e trace=open,openat,stat,newfstatat,statx,access -o "$out/strace.txt" "$withfont" 2>/dev/null
private_font=$PWD/build-bench-font/export-font.ttc
opened=$(grep -F "\"$private_font\"" "$out/strace.txt" | grep -c -E 'open(at)?\(' || true)
looked=$(grep -F "\"$private_font\"" "$out/strace.txt" | grep -c -v -E 'open(at)?\(' || true)
echo "export font: opened $opened times, looked at $looked times before the first frame" >"$out/font.txt"

python3 - "$out" <<'PY'
import glob, json, statistics, sys
out = sys.argv[1]

def fmt_time(seconds):
    return f"{seconds * 1e3:.2f} ms" if seconds >= 1e-3 else f"{seconds * 1e6:.1f} µs"

rows = []
def row(what, ratio, time, floor, target, met):
    rows.append((what, ratio, time, floor, target, "" if met is None else ("yes" if met else "NO")))

units = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
bench = {}
for b in json.load(open(f"{out}/gbench.json"))["benchmarks"]:
    if b.get("aggregate_name") == "median":
        bench[b["run_name"].split("/manual_time")[0].split("/min_time")[0]] = b

def g(name, what, target=None, check=None, extra=""):
    b = bench.get(name)
    if b is None:
        row(what, "-", "skipped", "", target or "", None)
        return
    t = b["real_time"] * units[b["time_unit"]]
    ratio = b["x_floor"]
    met = check(b, t) if check else None
    row(what + extra.format(**b), f"{ratio:.2f}x", fmt_time(t), fmt_time(b["floor_ms"] * 1e-3), target or "", met)

print()
g("Startup_FirstFrame", "window to first frame, in process / bare QMainWindow + STYLE")
g("Startup_FirstFrameWithDataFile", "  the same with the data file loaded")
g("DataFile_Serialise", "data file: serialise filled form / UTF-8 encoding")
g("DataFile_Parse", "data file: parse filled form / UTF-8 decoding")
g("DataFile_SerialiseGrowth/1000000/10000000", "data file: serialise 10 MB / 1 MB", "<= 12x",
  lambda b, t: b["x_floor"] <= 12)
g("DataFile_ParseGrowth/1000000/10000000", "data file: parse 10 MB / 1 MB", "<= 12x",
  lambda b, t: b["x_floor"] <= 12)
g("Export_Filled", "PDF export, filled form / one line", "< 20 ms, < 50 KB",
  lambda b, t: t < 0.020 and b["pdf_bytes"] < 50_000, " ({pdf_bytes:.0f} bytes)")
for n in (1000, 10000, 100000):
    g(f"Export_Remarks/{n}", f"PDF export, remarks {n:,} chars / filled form", extra=" ({per_char_us:.2f} µs a char)")
g("Export_RemarksGrowth/1000/10000", "PDF export, remarks 10,000 / 1,000 chars")
g("Export_RemarksGrowth/10000/100000", "PDF export, remarks 100,000 / 10,000 chars", "<= 12x",
  lambda b, t: b["x_floor"] <= 12)
g("Validation_Filled", "validation, filled form / reading the 26 values")
g("Validation_Window", "validation through the window / _get of the 26 fields")
g("Window_Save", "submit (validate, write the data file) / plain file write", "< 1 ms", lambda b, t: t < 0.001)
g("Window_Load", "import (read, parse, set the editors) / plain file read", "< 1 ms", lambda b, t: t < 0.001)

rounds = [{r["command"]: r for r in json.load(open(path))["results"]}
          for path in sorted(glob.glob(f"{out}/hyperfine-*.json"))]
def ratios(a, b):
    return sorted(r[a]["median"] / r[b]["median"] for r in rounds)
def median_time(name):
    return statistics.median(r[name]["median"] for r in rounds)
def spread(values):
    return "rounds " + ", ".join(f"{v:.2f}" for v in values)
form_bare = ratios("form", "bare")
row(f"whole process to first frame and exit / bare window ({spread(form_bare)})",
    f"{statistics.median(form_bare):.2f}x", fmt_time(median_time("form")), fmt_time(median_time("bare")), "<= 2.5x",
    statistics.median(form_bare) <= 2.5)
font_nofont = ratios("form-font-private", "form-no-font")
row(f"  export font only at FONT_PATH / no file at FONT_PATH ({spread(font_nofont)})",
    f"{statistics.median(font_nofont):.2f}x", fmt_time(median_time("form-font-private")),
    fmt_time(median_time("form-no-font")), "~1x", None)

mem = {}
for line in open(f"{out}/memory.txt"):
    name, kib = line.split()
    mem.setdefault(name, []).append(int(kib))
mib = {name: statistics.median(values) / 1024 for name, values in mem.items()}
row("peak resident memory, form - bare", f"+{mib['form'] - mib['bare']:.1f} MiB", f"{mib['form']:.1f} MiB",
    f"{mib['bare']:.1f} MiB", "<= +10 MiB", mib["form"] - mib["bare"] <= 10)
row("  export font only at FONT_PATH - no file at FONT_PATH",
    f"{mib['form-font-private'] - mib['form-no-font']:+.1f} MiB", f"{mib['form-font-private']:.1f} MiB",
    f"{mib['form-no-font']:.1f} MiB", "~0", None)

header = ("figure", "ratio", "time", "floor", "target", "met")
widths = [max(len(str(r[i])) for r in rows + [header]) for i in range(len(header))]
for r in [header] + rows:
    print("  ".join(str(c).ljust(w) if i == 0 else str(c).rjust(w) for i, (c, w) in enumerate(zip(r, widths))))
print(open(f"{out}/font.txt").read().strip())
PY
