#!/usr/bin/env bash
# Starts the built program under a window manager on small and scaled
# screens, and checks that the whole framed window fits the screen and that
# its screenshot shows the submit button.
set -euo pipefail
program=$1
here=$(cd "$(dirname "$0")/.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
command -v openbox >/dev/null || { echo "openbox is not installed"; exit 77; }
# A folder of its own: a window already open beside the built program would take the start.
cp "$program" "$tmp/"
program=$tmp/$(basename "$program")

check() {
    local screen=$1 scale=$2 shot="$tmp/shot-$1-$2.png"
    QT_SCALE_FACTOR=$scale SHOT_WM=openbox SHOT_SCREEN="${screen}x24" \
        SHOT_BEFORE="xwininfo -name 'Wendrel App' >'$tmp/geometry'; xprop -name 'Wendrel App' _NET_FRAME_EXTENTS >>'$tmp/geometry'" \
        "$here/scripts/xvfb-shot.sh" "$shot" "$program"
    # The frame's left, right, top and bottom widths, then the window inside it.
    read -r left right top bottom < <(sed -n 's/.*_NET_FRAME_EXTENTS(CARDINAL) = //p' "$tmp/geometry" | tr -d ,)
    x=$(awk '/Absolute upper-left X:/ {print $4}' "$tmp/geometry")
    y=$(awk '/Absolute upper-left Y:/ {print $4}' "$tmp/geometry")
    w=$(awk '/Width:/ {print $2}' "$tmp/geometry")
    h=$(awk '/Height:/ {print $2}' "$tmp/geometry")
    sw=${screen%x*} sh=${screen#*x}
    echo "$screen at $scale: window ${w}x${h}+$x+$y, frame $left $right $top $bottom"
    if [ $((x - left)) -lt 0 ] || [ $((y - top)) -lt 0 ] || [ $((x + w + right)) -gt "$sw" ] || [ $((y + h + bottom)) -gt "$sh" ]; then
        echo "the framed window does not fit the ${screen} screen"
        exit 1
    fi
    # The submit button's blue in the lowest fifth of the window, where the
    # buttons and the notes stand.
    blue=$(convert "$shot" -gravity South -crop 100%x20%+0+0 +repage -fuzz 10% -fill white -opaque '#2878f1' \
        -fuzz 0 -fill black +opaque white -colorspace Gray -format '%[fx:round(mean*w*h)]' info:)
    echo "  submit button pixels near the foot: $blue"
    [ "$blue" -ge 1000 ] || { echo "no submit button at the foot of the window"; exit 1; }
}

check 1366x768 1
check 1600x1000 1.5
check 1600x1000 2
