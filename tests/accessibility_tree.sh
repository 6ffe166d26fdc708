#!/usr/bin/env bash
# Starts the program on its own Xvfb display, session bus and accessibility
# bus, and checks over AT-SPI, as a screen reader sees it, that every editor
# and button is named, and that a refused submit describes the failing fields
# (accessibility_tree.py holds the expected texts).
#   tests/accessibility_tree.sh PROGRAM
set -euo pipefail
program=$1
here=$(cd "$(dirname "$0")" && pwd)
deadline=$((SECONDS + 22))
tmp=$(mktemp -d)
pids=()

source "$here/accessible_session.sh"
cleanup() {
    end_accessible_session
    rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

fail() {
    echo "FAIL: $*" >&2
    for log in "$tmp"/*.log; do
        [ -s "$log" ] && { echo "--- $(basename "$log")" >&2; tail -n 20 "$log" >&2; }
    done
    exit 1
}

# The python3 first on PATH (a virtualenv, say) may lack the Debian-packaged bindings.
python=""
for candidate in python3 /usr/bin/python3; do
    if "$candidate" -c 'import pyatspi' 2>/dev/null; then python=$candidate; break; fi
done
[ -n "$python" ] || fail "no python3 with pyatspi (Debian package python3-pyatspi)"
export XDG_RUNTIME_DIR=$tmp
start_accessible_session

# A copy in a folder of its own starts with an empty form whatever data file
# lies beside the built program; the test submits it.
mkdir "$tmp/app"
cp "$program" "$tmp/app/"
# Mesa's GLX set-up can stall a window's first show for seconds on a loaded machine.
TMPDIR=$tmp QT_XCB_GL_INTEGRATION=none QT_QPA_PLATFORM=xcb "$tmp/app/$(basename "$program")" >"$tmp/program.log" 2>&1 &
pids+=($!)
program_pid=$!
export AT_SPI_BUS_ADDRESS

budget=$((deadline - SECONDS))
[ $budget -gt 0 ] || fail "no time left to read the tree"
status=0
timeout --kill-after=2 $((budget + 2)) "$python" "$here/accessibility_tree.py" "$program_pid" "$budget" || status=$?
kill -0 "$program_pid" 2>/dev/null || fail "the program exited"
[ $status -eq 0 ] || fail "the accessibility tree is not as expected (status $status)"
echo "PASS"
