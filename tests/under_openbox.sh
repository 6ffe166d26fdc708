#!/usr/bin/env bash
# Runs a command on its own Xvfb display under openbox, on Qt's xcb platform:
# what a user's desktop shows, where the offscreen platform differs (focus,
# default buttons, the look of a real window).
#   tests/under_openbox.sh COMMAND [ARG...]
set -euo pipefail
command -v openbox >/dev/null || { echo "openbox is not installed"; exit 77; }
tmp=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$tmp"' EXIT

Xvfb -displayfd 3 -screen 0 1600x1000x24 -dpi 96 -nolisten tcp -noreset 3>"$tmp/display" 2>"$tmp/xvfb.log" &
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$tmp/display")"
for _ in $(seq 100); do xwininfo -root >/dev/null 2>&1 && break; sleep 0.1; done
openbox >"$tmp/wm.log" 2>&1 &
for _ in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break; sleep 0.1; done
QT_QPA_PLATFORM=xcb QT_XCB_GL_INTEGRATION=none "$@"
