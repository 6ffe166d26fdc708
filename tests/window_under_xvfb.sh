#!/usr/bin/env bash
# Starts the built program in a real X window and checks from a screenshot
# that the whole window is up and drawn in the dark theme.
set -euo pipefail
program=$1
here=$(cd "$(dirname "$0")/.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cp "$program" "$tmp/"
# Left to itself, the window loads neither the system's OpenGL driver nor,
# before anything is printed, CUPS.
SHOT_BEFORE="cat /proc/\$SHOT_PID/maps >'$tmp/maps'" env -u QT_XCB_GL_INTEGRATION \
    "$here/scripts/xvfb-shot.sh" "$tmp/shot.png" "$tmp/$(basename "$program")"
grep -q libQt "$tmp/maps" || { echo "no map of the program's memory"; exit 1; }
loaded=$( (grep -o -E 'lib(cups|GLX_[a-z]+|LLVM[^/]*)\.so[^/]*$|[a-z_]+_dri\.so$' "$tmp/maps" || true) | sort -u | tr '\n' ' ')
[ -z "$loaded" ] || { echo "loaded at start: $loaded"; exit 1; }

size=$(identify -format '%wx%h' "$tmp/shot.png")
echo "window: $size"
[ "$size" = "1280x820" ] || { echo "expected a 1280x820 window"; exit 1; }
# Mean brightness over the whole window: the dark theme keeps it far below mid-grey.
mean=$(convert "$tmp/shot.png" -colorspace Gray -format '%[fx:mean]' info:)
echo "mean brightness: $mean"
awk -v m="$mean" 'BEGIN { exit !(m < 0.2) }' || { echo "window is not dark"; exit 1; }
# The background colour dominates the corners.
corner=$(convert "$tmp/shot.png" -crop 4x4+2+2 +repage -scale 1x1 -format '%[hex:p{0,0}]' info:)
echo "corner colour: #$corner"
[ "${corner,,}" = "0d1117" ] || { echo "background is not #0d1117"; exit 1; }
[ ! -e "$tmp/hk_app_data.json" ] || { echo "starting wrote a data file"; exit 1; }

# Started through a relative path from another folder, the program still reads
# the data file beside itself: a damaged one brings up its warning before the window.
printf '{"position": ' >"$tmp/hk_app_data.json"
mkdir "$tmp/elsewhere"
(cd "$tmp/elsewhere" && SHOT_WINDOW="载入失败" "$here/scripts/xvfb-shot.sh" "$tmp/box.png" "../$(basename "$program")")
box=$(convert "$tmp/box.png" -colorspace Gray -format '%[fx:mean]' info:)
echo "load failure box shown, mean brightness: $box"
awk -v m="$box" 'BEGIN { exit !(m < 0.3) }' || { echo "message box is not dark"; exit 1; }
