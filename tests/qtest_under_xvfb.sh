#!/usr/bin/env bash
# Runs a QtTest suite on the xcb platform on its own Xvfb display under a
# window manager: key bindings, focus and the look of the real X11 platform,
# which the offscreen platform does not have.
#   tests/qtest_under_xvfb.sh SUITE [ARG...]
# XVFB_SCREEN sets the screen (1600x1000x24 unless given).
set -euo pipefail
command -v openbox >/dev/null || { echo "openbox is not installed"; exit 77; }
tmp=$(mktemp -d)
pids=()
cleanup() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$tmp"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 "${XVFB_SCREEN:-1600x1000x24}" -dpi 96 -nolisten tcp -noreset 3>"$tmp/display" 2>"$tmp/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$tmp/display")"
for _ in $(seq 100); do xwininfo -root >/dev/null 2>&1 && break; sleep 0.1; done
openbox >"$tmp/wm.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break; sleep 0.1; done

# Mesa's GLX set-up can stall a window's first show for seconds on a loaded machine.
# The suites need no session bus; without an address libdbus goes looking
# for one and leaves an allocation that LeakSanitizer reports.
DBUS_SESSION_BUS_ADDRESS=disabled: QT_QPA_PLATFORM=xcb QT_XCB_GL_INTEGRATION=none "$@"
