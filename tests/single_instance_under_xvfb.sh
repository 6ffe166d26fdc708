#!/usr/bin/env bash
# One window per program folder, with the real program under Xvfb and openbox:
# a second start on a folder ends at once and brings that folder's window to
# the front; a start on another folder opens a window of its own; after the
# holder is killed with SIGKILL, its lock is taken over; a lock held by a live
# program that does not answer brings up a box instead of a window.
#   tests/single_instance_under_xvfb.sh PROGRAM
set -euo pipefail
program=$1
name=$(basename "$program")
tmp=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$tmp"' EXIT
# The programs' local sockets, which killed ones leave behind.
export TMPDIR=$tmp

Xvfb -displayfd 3 -screen 0 1440x960x24 -nolisten tcp -noreset 3>"$tmp/display" 2>"$tmp/xvfb.log" &
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$tmp/display")"
for _ in $(seq 100); do xwininfo -root >/dev/null 2>&1 && break; sleep 0.1; done
export QT_XCB_GL_INTEGRATION=none QT_QPA_PLATFORM=xcb
openbox >"$tmp/wm.log" 2>&1 &
for _ in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break; sleep 0.1; done

fail() {
    echo "single instance: $*" >&2
    exit 1
}

for folder in a b c elsewhere; do mkdir "$tmp/$folder" && cp "$program" "$tmp/$folder/"; done
ln -s a "$tmp/alias"

# Windows titled $1 with the pid of the process that owns each: "id pid" lines.
windows() {
    xwininfo -root -tree 2>/dev/null | awk -v title="\"$1\"" 'index($0, title) {print $1}' | while read -r id; do
        pid=$(xprop -id "$id" _NET_WM_PID 2>/dev/null | awk '{print $3}')
        [ -z "$pid" ] || echo "$id $pid"
    done
}

# The window titled $1 of process $2, waited for up to 30 s.
window_of() {
    for _ in $(seq 300); do
        id=$(windows "$1" | awk -v pid="$2" '$2 == pid {print $1; exit}')
        [ -n "$id" ] && { echo "$id"; return; }
        kill -0 "$2" 2>/dev/null || fail "process $2 ended without a window \"$1\""
        sleep 0.1
    done
    fail "no window \"$1\" of process $2"
}

active() {
    printf '0x%x\n' "$(xprop -root _NET_ACTIVE_WINDOW | awk '{print $NF}')"
}

wait_active() {
    for _ in $(seq 100); do
        [ "$(active)" = "$(printf '0x%x' "$1")" ] && return
        sleep 0.1
    done
    fail "$2: window $1 is not active, $(active) is"
}

start() {
    (cd "$tmp/elsewhere" && exec "$1") >>"$tmp/program.log" 2>&1 &
    echo $!
}

# A second start: it must end by itself, quickly and successfully, without a window.
second_start() {
    local began pid status=0 elapsed
    began=$(date +%s%N)
    "$1" >>"$tmp/program.log" 2>&1 &
    pid=$!
    for _ in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
    kill -0 $pid 2>/dev/null && fail "a second start on $1 is still running after 10 s"
    wait $pid || status=$?
    elapsed=$((($(date +%s%N) - began) / 1000000))
    [ $status -eq 0 ] || fail "a second start on $1 ended with status $status"
    echo "second start on $(basename "$(dirname "$1")"): ended after $elapsed ms"
}

first=$(start "$tmp/a/$name")
first_window=$(window_of "Wendrel App" "$first")
wait_active "$first_window" "the first window"
other=$(start "$tmp/b/$name")
other_window=$(window_of "Wendrel App" "$other")
wait_active "$other_window" "the other folder's window"

# Through a symbolic link to the folder and from another working directory: the same folder.
(cd "$tmp/elsewhere" && second_start "../alias/$name")
wait_active "$first_window" "after a second start on its folder"
[ "$(windows "Wendrel App" | wc -l)" -eq 2 ] || fail "not exactly two windows: $(windows "Wendrel App")"
second_start "$tmp/b/$name"
wait_active "$other_window" "after a second start on the other folder"

kill -KILL "$first"
wait "$first" 2>/dev/null || true
[ -e "$tmp/a/hk_app_data.json.lock" ] || fail "no lock file left after SIGKILL"
taker=$(start "$tmp/a/$name")
taker_window=$(window_of "Wendrel App" "$taker")
echo "after SIGKILL the lock was taken over by a new window"
second_start "$tmp/a/$name"
wait_active "$taker_window" "after a second start on the taken-over folder"

# A lock held by a running program that this folder's socket does not reach.
cp "$tmp/a/hk_app_data.json.lock" "$tmp/c/"
refused=$(start "$tmp/c/$name")
window_of "无法启动" "$refused" >/dev/null
[ -z "$(windows "Wendrel App" | awk -v pid="$refused" '$2 == pid')" ] || fail "a window opened beside the box"
[ -z "${SINGLE_INSTANCE_SHOT:-}" ] || import -window root "$SINGLE_INSTANCE_SHOT"
echo "a lock held by a program that does not answer: box \"无法启动\", no window"
echo "single instance: passed"
