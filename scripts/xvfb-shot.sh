#!/usr/bin/env bash
# Starts a program on its own Xvfb display, waits for its window and saves a
# screenshot of that window as PNG.
#   scripts/xvfb-shot.sh OUT.png PROGRAM [ARG...]
# SHOT_WINDOW (default "Wendrel App") names the window to wait for;
# SHOT_SCREEN (default 1440x960x24, exactly 96 dpi, so that Qt scales by
# exactly 1) sets the screen; SHOT_WM, if set, is a window manager started
# first (openbox, say); SHOT_BEFORE, if set, is a
# shell command run on the display once the window is up (to open a pop-up, say),
# with the program's process id in SHOT_PID.
set -euo pipefail
out=$1
shift
workdir=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$workdir"' EXIT

Xvfb -displayfd 3 -screen 0 "${SHOT_SCREEN:-1440x960x24}" -dpi 96 -nolisten tcp -noreset 3>"$workdir/display" 2>"$workdir/xvfb.log" &
for _ in $(seq 100); do [ -s "$workdir/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$workdir/display")"
# The number is out before the server always takes connections; on a busy
# machine the program could otherwise find no display.
for _ in $(seq 100); do xwininfo -root >/dev/null 2>&1 && break; sleep 0.1; done
export QT_QPA_PLATFORM=xcb
if [ -n "${SHOT_WM:-}" ]; then
    "$SHOT_WM" >"$workdir/wm.log" 2>&1 &
    # The manager is up once it has claimed the screen for itself.
    for _ in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break; sleep 0.1; done
fi

# A program killed here leaves its local socket behind: in this folder, not the system's temporary one.
TMPDIR=$workdir "$@" >"$workdir/program.log" 2>&1 &
program=$!
window=""
for _ in $(seq 300); do
    # awk reads to the end: leaving early would kill xwininfo with SIGPIPE,
    # and pipefail would end the script, once a window manager makes the tree long.
    window=$(xwininfo -root -tree 2>/dev/null | awk -v name="\"${SHOT_WINDOW:-Wendrel App}\"" 'index($0, name) && !found {print $1; found = 1}')
    [ -n "$window" ] && break
    kill -0 $program 2>/dev/null || { echo "program exited early:" >&2; cat "$workdir/program.log" >&2; exit 1; }
    sleep 0.1
done
[ -n "$window" ] || { echo "no window appeared" >&2; exit 1; }
sleep 1 # let the first frames paint
[ -z "${SHOT_BEFORE:-}" ] || { SHOT_PID=$program bash -c "$SHOT_BEFORE"; sleep 1; }
import -window root -crop "$(xwininfo -id "$window" | awk '/Width:/ {w=$2} /Height:/ {h=$2} /Absolute upper-left X:/ {x=$4} /Absolute upper-left Y:/ {y=$4} END {printf "%dx%d+%d+%d", w, h, x, y}')" +repage "$out"
