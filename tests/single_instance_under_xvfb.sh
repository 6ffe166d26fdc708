#!/usr/bin/env bash
# One window per program folder, with the real program under Xvfb and openbox:
# a second start on a folder ends at once and brings that folder's window to
# the front, also with another TMPDIR, through a bind mount and on a folder
# mounted read-only, whose window opens without a lock; a start on
# another folder opens a window of its own; after the holder is killed with
# SIGKILL, also in a pid namespace of its own where the next start gets the
# same process id, its lock is taken over; a lock held by a live program that
# does not answer brings up a question, and the form opens when it is
# answered; SIGTERM, SIGHUP (with the close question open) and SIGINT end the
# program with the typing in the draft and the lock gone.
#   tests/single_instance_under_xvfb.sh PROGRAM
set -euo pipefail
program=$1
name=$(basename "$program")
tmp=$(mktemp -d)
# Killed windows leave their sockets in the user's socket folder, named after their folders.
sockets() {
    for folder in "$tmp"/*/; do
        printf '/tmp/hkjobform-%s/hkjobform-%x-%x\n' "$(id -u)" "$(stat -c %d "$folder")" "$(stat -c %i "$folder")"
    done
}
trap 'kill $(jobs -p) 2>/dev/null || true; wait 2>/dev/null || true; sockets | xargs rm -f; rm -rf "$tmp"' EXIT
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

for folder in a b c d e f elsewhere; do mkdir "$tmp/$folder" && cp "$program" "$tmp/$folder/"; done
ln -s a "$tmp/alias"

# Windows titled $1 with the pid of the process that owns each: "id pid" lines.
windows() {
    # xwininfo and xprop fail for a window that goes away meanwhile.
    { xwininfo -root -tree 2>/dev/null || true; } | awk -v title="\"$1\"" 'index($0, title) {print $1}' | while read -r id; do
        pid=$(xprop -id "$id" _NET_WM_PID 2>/dev/null | awk '{print $3}') || continue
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

# Waits for process $1, a child of this shell, to end within 10 s; its exit status in $status.
await_end() {
    for _ in $(seq 100); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$1" 2>/dev/null && { kill -KILL "$1"; fail "process $1 ($2) did not end within 10 s"; }
    status=0
    wait "$1" || status=$?
}

start() {
    (cd "$tmp/elsewhere" && exec "$1") >>"$tmp/program.log" 2>&1 &
    echo $!
}

# A second start: it must end by itself, quickly and successfully, without a window.
second_start() {
    local began pid status=0 elapsed
    began=$(date +%s%N)
    "$@" >>"$tmp/program.log" 2>&1 &
    pid=$!
    for _ in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
    kill -0 $pid 2>/dev/null && fail "a second start ($*) is still running after 10 s"
    wait $pid || status=$?
    elapsed=$((($(date +%s%N) - began) / 1000000))
    [ $status -eq 0 ] || fail "a second start ($*) ended with status $status"
    local what="$*"
    echo "second start (${what:0:80}): ended after $elapsed ms"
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
# The sockets do not live in the temporary folder, which may differ and be long.
second_start env TMPDIR="$tmp/$(printf 't%.0s' $(seq 150))" "$tmp/a/$name"
wait_active "$first_window" "after a second start with another TMPDIR"
# The folder through a bind mount is the same folder, in a mount namespace of its own.
if unshare --mount true 2>/dev/null; then
    mkdir "$tmp/bound"
    # shellcheck disable=SC2016
    second_start unshare --mount sh -c 'mount --bind "$1" "$2" && exec "$2/$3"' sh "$tmp/a" "$tmp/bound" "$name"
    wait_active "$first_window" "after a second start through a bind mount"
    rmdir "$tmp/bound"
    # A folder that cannot be written (mounted read-only) opens the form, and
    # its socket alone keeps it to one window.
    # shellcheck disable=SC2016
    readonly_start='mount --bind -o ro "$1" "$1" && cd "$2" && exec "$1/$3"'
    (exec unshare --mount sh -c "$readonly_start" sh "$tmp/f" "$tmp/elsewhere" "$name") >>"$tmp/program.log" 2>&1 &
    unwritable=$!
    unwritable_window=$(window_of "Wendrel App" "$unwritable")
    [ ! -e "$tmp/f/hk_app_data.json.lock" ] || fail "a lock in the read-only folder"
    second_start unshare --mount sh -c "$readonly_start" sh "$tmp/f" "$tmp/elsewhere" "$name"
    wait_active "$unwritable_window" "after a second start on the read-only folder"
    kill -TERM "$unwritable"
    await_end "$unwritable" "the window on the read-only folder"
    echo "a read-only folder: the window, and a second start handed over to it"
else
    echo "SKIPPED: a second start through a bind mount, a read-only folder (no mount namespace here)"
fi

kill -KILL "$first"
wait "$first" 2>/dev/null || true
[ -e "$tmp/a/hk_app_data.json.lock" ] || fail "no lock file left after SIGKILL"
taker=$(start "$tmp/a/$name")
taker_window=$(window_of "Wendrel App" "$taker")
echo "after SIGKILL the lock was taken over by a new window"
second_start "$tmp/a/$name"
wait_active "$taker_window" "after a second start on the taken-over folder"

# Killed in a pid namespace of its own: the next start there has the same
# process id as the one the lock names.
if unshare --pid --fork --mount-proc --kill-child true 2>/dev/null; then
    for round in "the first start" "the start after the kill"; do
        (cd "$tmp/elsewhere" && exec unshare --pid --fork --mount-proc --kill-child "$tmp/d/$name") >>"$tmp/program.log" 2>&1 &
        contained=$!
        window_of "Wendrel App" 1 >/dev/null
        [ "$(head -1 "$tmp/d/hk_app_data.json.lock")" = 1 ] || fail "the lock in a pid namespace does not name process 1"
        kill -KILL $contained
        wait $contained 2>/dev/null || true
        for _ in $(seq 100); do [ -z "$(windows "Wendrel App" | awk '$2 == 1')" ] && break; sleep 0.1; done
        echo "in a pid namespace, $round: a window as process 1, killed"
    done
else
    echo "SKIPPED: a start in a pid namespace (unshare --pid not allowed here)"
fi

# A lock held by a running program that this folder's socket does not reach:
# the question, whose default opens the form.
cp "$tmp/a/hk_app_data.json.lock" "$tmp/c/"
asked=$(start "$tmp/c/$name")
question=$(window_of "文件夹可能正在使用" "$asked")
[ -z "$(windows "Wendrel App" | awk -v pid="$asked" '$2 == pid')" ] || fail "a window opened beside the question"
[ -z "${SINGLE_INSTANCE_SHOT:-}" ] || import -window root "$SINGLE_INSTANCE_SHOT"
wait_active "$question" "the question"
xdotool key Return
window_of "Wendrel App" "$asked" >/dev/null
[ "$(head -1 "$tmp/c/hk_app_data.json.lock")" = "$asked" ] || fail "the lock was not taken over after the question"
echo "a lock held by a program that does not answer: the question, then the window"

# Ended by a signal: as at a log-off that allows no question.
for signal in TERM HUP INT; do
    rm -f "$tmp/e/hk_app_data.draft.json"
    # Started here, not in a subshell, so that its status can be waited for;
    # a background job would have SIGINT ignored from the start, which the
    # program leaves so.
    (cd "$tmp/elsewhere" && exec env --default-signal=INT "$tmp/e/$name") >>"$tmp/program.log" 2>&1 &
    ended=$!
    wait_active "$(window_of "Wendrel App" "$ended")" "the window to be ended by SIG$signal"
    typed="typed before SIG$signal"
    xdotool type --delay 10 "$typed"
    # With the close question open: the box must not go on as if answered.
    if [ $signal = HUP ]; then
        xdotool key alt+F4
        window_of "尚未提交" "$ended" >/dev/null
    fi
    kill -$signal "$ended"
    await_end "$ended" "SIG$signal"
    [ "$status" -eq 0 ] || fail "ended by SIG$signal with status $status"
    [ ! -e "$tmp/e/hk_app_data.json.lock" ] || fail "the lock stays after SIG$signal"
    grep -qF "\"$typed\"" "$tmp/e/hk_app_data.draft.json" 2>/dev/null || fail "the draft lacks the typing after SIG$signal"
    echo "SIG$signal: status 0, the typing in the draft, the lock gone"
done
# The next start offers that draft before its window is built; ended there, it leaves the draft as it was.
(cd "$tmp/elsewhere" && exec "$tmp/e/$name") >>"$tmp/program.log" 2>&1 &
ended=$!
window_of "恢复草稿" "$ended" >/dev/null
kill -TERM "$ended"
await_end "$ended" "SIGTERM at the draft question"
[ "$status" -eq 0 ] || fail "ended by SIGTERM at the draft question with status $status"
grep -qF "\"$typed\"" "$tmp/e/hk_app_data.draft.json" 2>/dev/null || fail "the draft question ended by SIGTERM lost the draft"
[ ! -e "$tmp/e/hk_app_data.json.lock" ] || fail "the lock stays after SIGTERM at the draft question"
echo "SIGTERM at the draft question: status 0, the draft kept, the lock gone"
echo "single instance: passed"
