#!/usr/bin/env bash
# Builds the benchmarks (Release, in build-bench) and runs them all: the
# in-process Google Benchmark suite, the start-up programs side by side under
# hyperfine on the offscreen platform and on an Xvfb display (xcb), and their
# peak resident memory. Ends with one table; the raw results stay in
# build-bench/results.
#   scripts/bench.sh
# BENCH_REPETITIONS (default 3) repeats each in-process benchmark; BENCH_ROUNDS
# (default 12) hyperfine runs of BENCH_RUNS (default 10) runs a program time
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
cmake --build build-bench -j "$jobs" --target hkform_bench bench_faultshim startup_form startup_bare startup_bare_qt \
    hkjobform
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
bare_qt=build-bench/bench/startup_bare_qt
bare=build-bench/bench/startup_bare
form=build-bench/bench/startup_form
withfont=build-bench-font/bench/startup_form
nofont=build-bench-nofont/bench/startup_form

echo "== in-process benchmarks"
build-bench/bench/hkform_bench --benchmark_filter=-Typing_WorstKeyWhileDrafting \
    --benchmark_repetitions="${BENCH_REPETITIONS:-3}" \
    --benchmark_report_aggregates_only=true --benchmark_out="$out/gbench.json" --benchmark_out_format=json \
    | tee "$out/gbench.txt"
echo "== typing while drafts are written, on this disk and on one whose syncs take 500 ms longer"
# By name through the library path: the loader splits LD_PRELOAD at spaces.
LD_PRELOAD=libbench_faultshim.so LD_LIBRARY_PATH="$PWD/build-bench/bench${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" \
    build-bench/bench/hkform_bench \
    --benchmark_filter=Typing_WorstKeyWhileDrafting --benchmark_out="$out/slowdisk.json" \
    --benchmark_out_format=json | tee "$out/slowdisk.txt"

# Users run the program under X11, where Qt's defaults load the system's
# OpenGL driver; the program's own start-up decides that for itself, so the
# variable stays unset here. A display of its own, at a common laptop size.
workdir=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$workdir"' EXIT
Xvfb -displayfd 3 -screen 0 1366x768x24 -dpi 96 -nolisten tcp -noreset 3>"$workdir/display" 2>"$workdir/xvfb.log" &
for _ in $(seq 100); do [ -s "$workdir/display" ] && break; sleep 0.1; done
display=":$(cat "$workdir/display")"
for _ in $(seq 100); do DISPLAY=$display xwininfo -root >/dev/null 2>&1 && break; sleep 0.1; done
unset QT_XCB_GL_INTEGRATION

# One platform's programs: NAME=PROGRAM pairs.
offscreen_programs=(bare-qt="$bare_qt" bare="$bare" form="$form" form-font-private="$withfont" form-no-font="$nofont")
xcb_programs=(bare-qt="$bare_qt" bare="$bare" form="$form")

echo "== whole process, exec to first frame and exit"
# Each round is one short hyperfine run of a platform's programs, the two
# platforms in turn, and the order rotates from round to round: the load of a
# shared machine drifts within a run, and many short rounds put each program
# beside the others often.
rm -f "$out"/hyperfine-*.json
: >"$out/hyperfine.txt"
timed() {
    local platform=$1 round=$2
    shift 2
    local programs=("$@") commands=() n=$#
    for i in $(seq 0 $((n - 1))); do
        local entry=${programs[$(((i + round - 1) % n))]}
        commands+=(-n "${entry%%=*}" "${entry#*=}")
    done
    echo "-- $platform, round $round" | tee -a "$out/hyperfine.txt"
    QT_QPA_PLATFORM=$platform DISPLAY=$display hyperfine -N --warmup 3 --runs "${BENCH_RUNS:-10}" \
        --export-json "$out/hyperfine-$platform-$round.json" "${commands[@]}" | tee -a "$out/hyperfine.txt"
}
for round in $(seq "${BENCH_ROUNDS:-12}"); do
    timed offscreen "$round" "${offscreen_programs[@]}"
    timed xcb "$round" "${xcb_programs[@]}"
done

echo "== peak resident memory"
: >"$out/memory.txt"
for _ in 1 2 3 4 5; do
    for platform in offscreen xcb; do
        declare -n programs=${platform}_programs
        for entry in "${programs[@]}"; do
            QT_QPA_PLATFORM=$platform DISPLAY=$display /usr/bin/time -f "$platform ${entry%%=*} %M" -a \
                -o "$out/memory.txt" "${entry#*=}" 2>/dev/null
        done
    done
done

echo "== a second start's hand-over to the window that owns the folder"
# The whole second process, exec to exit, on each platform: it finds the
# window's socket, is answered and ends.
for platform in offscreen xcb; do
    owner=$workdir/owner-$platform
    mkdir -p "$owner/run" && chmod 700 "$owner/run"
    cp build-bench/src/hkjobform "$owner/"
    XDG_RUNTIME_DIR=$owner/run QT_QPA_PLATFORM=$platform DISPLAY=$display "$owner/hkjobform" &
    holder=$!
    # The lock first, then the window's first events; the warm-up runs cover the rest.
    for _ in $(seq 100); do [ -e "$owner/hk_app_data.json.lock" ] && break; sleep 0.1; done
    sleep 1
    XDG_RUNTIME_DIR=$owner/run QT_QPA_PLATFORM=$platform DISPLAY=$display hyperfine -N --warmup 3 --runs 30 \
        --export-json "$out/handover-$platform.json" -n "handover-$platform" "$owner/hkjobform" \
        | tee -a "$out/hyperfine.txt"
    kill "$holder"
    wait "$holder" 2>/dev/null || true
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
for b in json.load(open(f"{out}/slowdisk.json"))["benchmarks"]:
    if "worst_slow_ms" in b:
        slow, normal = b["worst_slow_ms"], b["worst_normal_ms"]
        row("typing while drafts are written: worst key to screen, syncs 500 ms slower / this disk",
            f"{slow - normal:+.1f} ms", f"{slow:.1f} ms", f"{normal:.1f} ms", "<= +50 ms", slow - normal <= 50)

def rounds(platform):
    return [{r["command"]: r for r in json.load(open(path))["results"]}
            for path in sorted(glob.glob(f"{out}/hyperfine-{platform}-*.json"))]
def spread(values):
    if len(values) < 4:
        return "rounds " + ", ".join(f"{v:.2f}" for v in values)
    q1, _, q3 = statistics.quantiles(values, n=4)
    return f"{len(values)} rounds {min(values):.2f}-{max(values):.2f}, middle half {q1:.2f}-{q3:.2f}"
def timed(platform, what, a, b, target="", limit=None):
    rs = rounds(platform)
    ratios = sorted(r[a]["median"] / r[b]["median"] for r in rs)
    ratio = statistics.median(ratios)
    row(f"{what} ({spread(ratios)})", f"{ratio:.2f}x", fmt_time(statistics.median(r[a]["median"] for r in rs)),
        fmt_time(statistics.median(r[b]["median"] for r in rs)), target, None if limit is None else ratio <= limit)

mem = {}
for line in open(f"{out}/memory.txt"):
    platform, name, kib = line.split()
    mem.setdefault((platform, name), []).append(int(kib))
mib = {key: statistics.median(values) / 1024 for key, values in mem.items()}
def memory(platform, what, a, b, target="", check=None):
    ma, mb = mib[(platform, a)], mib[(platform, b)]
    row(what, f"{ma - mb:+.1f} MiB", f"{ma:.1f} MiB", f"{mb:.1f} MiB", target, None if check is None else check(ma, mb))

timed("offscreen", "offscreen: form to first frame and exit / bare window, program's start-up", "form", "bare",
      "<= 2.3x", 2.3)
timed("offscreen", "  the same / bare window, Qt's defaults", "form", "bare-qt")
timed("offscreen", "  export font only at FONT_PATH / no file at FONT_PATH", "form-font-private", "form-no-font", "~1x")
timed("xcb", "X11: form to first frame and exit / bare window, Qt's defaults", "form", "bare-qt", "<= 0.9x", 0.9)
timed("xcb", "  the same / bare window, program's start-up", "form", "bare")
memory("offscreen", "offscreen: peak resident memory, form - bare window, program's start-up", "form", "bare",
       "<= +10 MiB", lambda a, b: a - b <= 10)
memory("offscreen", "  form - bare window, Qt's defaults", "form", "bare-qt")
memory("offscreen", "  export font only at FONT_PATH - no file at FONT_PATH", "form-font-private", "form-no-font", "~0")
memory("xcb", "X11: peak resident memory, form - bare window, Qt's defaults", "form", "bare-qt",
       "form <= 50 MiB", lambda a, b: a <= 50)
memory("xcb", "  form - bare window, program's start-up", "form", "bare")
for platform in ("offscreen", "xcb"):
    r = json.load(open(f"{out}/handover-{platform}.json"))["results"][0]
    row(f"{platform}: a second start's hand-over, exec to exit ({len(r['times'])} runs)", "",
        fmt_time(r["median"]), "", "< 150 ms", r["median"] < 0.150)

header = ("figure", "ratio", "time", "floor", "target", "met")
widths = [max(len(str(r[i])) for r in rows + [header]) for i in range(len(header))]
for r in [header] + rows:
    print("  ".join(str(c).ljust(w) if i == 0 else str(c).rjust(w) for i, (c, w) in enumerate(zip(r, widths))))
print(open(f"{out}/font.txt").read().strip())
PY
