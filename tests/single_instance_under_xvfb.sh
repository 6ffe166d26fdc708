#!/usr/bin/env bash
# One window per program folder, with the real program under Xvfb and openbox:
# a second start on a folder ends at once and brings that folder's window to
# the front, also with another TMPDIR, through a bind mount and on a folder
# mounted read-only, whose window opens without a lock; a start on
# another folder opens a window of its own; after the holder is killed with
# SIGKILL, also in a pid namespace of its own where the next start gets the
# same process id, its lock is taken over; a stopped holder brings up the
# question, whose default quits; opened anyway, the window leaves the other's
# lock alone, keeps its typing in a draft of its own, and once the first
# window ends a later start hands over to it; the next start offers that
# draft. SIGTERM, SIGHUP (with the close question open) and SIGINT end the
# program with the typing in the draft, the lock gone and the signal's exit
# status; so does a burst of a thousand SIGTERMs during a slow draft write,
# and a second signal ends an end that hangs at once.
#   tests/single_instance_under_xvfb.sh PROGRAM FAULTSHIM
set -euo pipefail
program=$1
shim=$(realpath "$2")
name=$(basename "$program")
tmp=$(mktemp -d)
trap 'kill -CONT $(jobs -p) 2>/dev/null; kill $(jobs -p) 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$tmp"' EXIT
export TMPDIR=$tmp
# The sockets live in the user's runtime folder: here one of the test's own.
mkdir -m 700 "$tmp/run"
export XDG_RUNTIME_DIR=$tmp/run HOME=$tmp
# No session bus: without an address libdbus goes looking for one, and what
# it keeps is reported as a leak by a sanitizer build when a start ends at the question.
export DBUS_SESSION_BUS_ADDRESS=disabled:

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

for folder in a b c d e f g elsewhere; do mkdir "$tmp/$folder" && cp "$program" "$tmp/$folder/"; done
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

# As start, as a child of this shell, whose status can be waited for: its pid in $launched.
launch() {
    (cd "$tmp/elsewhere" && exec "$@") >>"$tmp/program.log" 2>&1 &
    launched=$!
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

# A stopped holder: the question within a few seconds, whose default (Enter) quits.
launch "$tmp/c/$name"
held=$launched
held_window=$(window_of "Wendrel App" "$held")
kill -STOP "$held"
began=$(date +%s%N)
launch "$tmp/c/$name"
asked=$launched
question=$(window_of "文件夹可能正在使用" "$asked")
waited=$((($(date +%s%N) - began) / 1000000))
[ "$waited" -lt 8000 ] || fail "the question came after $waited ms"
[ -z "$(windows "Wendrel App" | awk -v pid="$asked" '$2 == pid')" ] || fail "a window opened beside the question"
[ -z "${SINGLE_INSTANCE_SHOT:-}" ] || import -window root "$SINGLE_INSTANCE_SHOT"
wait_active "$question" "the question"
xdotool key Return
await_end "$asked" "the question's default"
[ "$status" -eq 0 ] || fail "the question's default ended with status $status"
echo "a stopped holder: the question after $waited ms; Enter quits"

# Opened anyway: the other window's lock stays its own, the typing goes into a draft of its own.
launch "$tmp/c/$name"
forced=$launched
question=$(window_of "文件夹可能正在使用" "$forced")
wait_active "$question" "the question again"
xdotool key Tab space
forced_window=$(window_of "Wendrel App" "$forced")
wait_active "$forced_window" "the window opened anyway"
[ "$(head -1 "$tmp/c/hk_app_data.json.lock")" = "$held" ] || fail "the window opened anyway took the lock"
typed="typed opened anyway"
xdotool type --delay 10 "$typed"
for _ in $(seq 100); do grep -qF "\"$typed\"" "$tmp/c/hk_app_data.draft.opened-anyway.json" 2>/dev/null && break; sleep 0.1; done
grep -qF "\"$typed\"" "$tmp/c/hk_app_data.draft.opened-anyway.json" || fail "no draft of its own for the window opened anyway"
[ ! -e "$tmp/c/hk_app_data.draft.json" ] || fail "the window opened anyway wrote the other's draft"
echo "opened anyway: the lock left to the other, the typing in hk_app_data.draft.opened-anyway.json"

# The first window ends: the one opened anyway takes the folder, and a later start hands over to it.
kill -CONT "$held"
xdotool windowactivate "$held_window"
wait_active "$held_window" "the first window again"
kill -TERM "$held"
await_end "$held" "the first window"
for _ in $(seq 50); do [ "$(head -1 "$tmp/c/hk_app_data.json.lock" 2>/dev/null)" = "$forced" ] && break; sleep 0.1; done
[ "$(head -1 "$tmp/c/hk_app_data.json.lock" 2>/dev/null)" = "$forced" ] || fail "the window opened anyway did not take the lock"
second_start "$tmp/c/$name"
wait_active "$forced_window" "after a third start, the window opened anyway"
kill -TERM "$forced"
await_end "$forced" "the window opened anyway"
[ ! -e "$tmp/c/hk_app_data.json.lock" ] || fail "the lock stays after the window opened anyway ended"
# Its draft is offered at the next start, as the folder's.
launch "$tmp/c/$name"
offered=$launched
window_of "恢复草稿" "$offered" >/dev/null
grep -qF "\"$typed\"" "$tmp/c/hk_app_data.draft.json" || fail "the draft of the window opened anyway is not the one offered"
kill -TERM "$offered"
await_end "$offered" "SIGTERM at the offered draft"
echo "the first window ended: a third start handed over to the second; its draft offered at the next start"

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
    [ "$status" -eq $((128 + $(kill -l $signal))) ] || fail "ended by SIG$signal with status $status"
    [ ! -e "$tmp/e/hk_app_data.json.lock" ] || fail "the lock stays after SIG$signal"
    grep -qF "\"$typed\"" "$tmp/e/hk_app_data.draft.json" 2>/dev/null || fail "the draft lacks the typing after SIG$signal"
    echo "SIG$signal: status $status, the typing in the draft, the lock gone"
done
# The next start offers that draft before its window is built; ended there, it leaves the draft as it was.
(cd "$tmp/elsewhere" && exec "$tmp/e/$name") >>"$tmp/program.log" 2>&1 &
ended=$!
window_of "恢复草稿" "$ended" >/dev/null
kill -TERM "$ended"
await_end "$ended" "SIGTERM at the draft question"
[ "$status" -eq 143 ] || fail "ended by SIGTERM at the draft question with status $status"
grep -qF "\"$typed\"" "$tmp/e/hk_app_data.draft.json" 2>/dev/null || fail "the draft question ended by SIGTERM lost the draft"
[ ! -e "$tmp/e/hk_app_data.json.lock" ] || fail "the lock stays after SIGTERM at the draft question"
echo "SIGTERM at the draft question: status 143, the draft kept, the lock gone"

# With each sync of the folder's files slowed by the fault shim: $1 ms.
slow_start() {
    # By name through the library path: the loader splits LD_PRELOAD at spaces.
    launch env LD_PRELOAD="$(basename "$shim")" LD_LIBRARY_PATH="$(dirname "$shim")${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" \
        HKFAULT=slow HKFAULT_DIR="$(cd "$tmp/g" && pwd -P)" HKFAULT_DELAY_MS="$1" \
        ASAN_OPTIONS="${ASAN_OPTIONS:-}:verify_asan_link_order=0" "$tmp/g/$name"
}
# A thousand SIGTERMs while a slow draft write runs: one end, with the draft written.
rm -f "$tmp/g/hk_app_data.draft.json"
slow_start 400
burst=$launched
wait_active "$(window_of "Wendrel App" "$burst")" "the window for the burst"
typed="typed before a burst"
xdotool type --delay 10 "$typed"
# The draft's write begins two seconds after the first key.
sleep 2.2
began=$(date +%s%N)
for _ in $(seq 1000); do kill -TERM "$burst" 2>/dev/null || break; done
await_end "$burst" "a burst of SIGTERMs"
took=$((($(date +%s%N) - began) / 1000000))
[ "$status" -eq 143 ] || fail "ended by a burst of SIGTERMs with status $status"
grep -qF "\"$typed\"" "$tmp/g/hk_app_data.draft.json" || fail "the draft lacks the typing after a burst of SIGTERMs"
[ "$took" -lt 5000 ] || fail "a burst of SIGTERMs took $took ms to end the program"
echo "a burst of a thousand SIGTERMs during a slow write: ended after $took ms, status 143, the draft written"
# An end that hangs (a sync that takes half a minute): a second signal ends it at once.
rm "$tmp/g/hk_app_data.draft.json"
slow_start 30000
hanging=$launched
wait_active "$(window_of "Wendrel App" "$hanging")" "the window whose end hangs"
xdotool type --delay 10 "typed before a hanging end"
kill -TERM "$hanging"
sleep 1.5
kill -0 "$hanging" 2>/dev/null || fail "the end did not hang: the fault shim had no effect"
began=$(date +%s%N)
kill -TERM "$hanging"
await_end "$hanging" "a second SIGTERM"
took=$((($(date +%s%N) - began) / 1000000))
[ "$status" -eq 143 ] || fail "ended by a second SIGTERM with status $status"
[ "$took" -lt 1000 ] || fail "a second SIGTERM took $took ms to end the program"
echo "a second SIGTERM ended a hanging end after $took ms, status 143"
echo "single instance: passed"
