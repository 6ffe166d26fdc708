#!/usr/bin/env bash
# The program under the Orca screen reader: its own Xvfb display with openbox,
# session and accessibility buses, speech-dispatcher with its dummy module and
# Orca writing what it speaks to a debug file. Keys go in through xdotool, and
# each check waits for what Orca says in answer.
#   tests/speech_under_orca.sh PROGRAM
# Exits 77 (skipped) where Orca or speech-dispatcher is missing.
set -euo pipefail
program=$1
tmp=$(mktemp -d)
pids=()
deadline=$((SECONDS + ${SPEECH_TEST_SECONDS:-240}))

for tool in orca speech-dispatcher unshare; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
# Orca looks for the user's other Orcas across the machine: it refuses to start
# beside one, and with --replace ends it. In a pid namespace with a /proc of its
# own it sees only itself, and it ends with the test (--kill-child).
own_pids=(unshare --pid --fork --mount-proc --kill-child)
[ "$(id -u)" -eq 0 ] || own_pids+=(--map-current-user)
"${own_pids[@]}" true 2>/dev/null || { echo "SKIP: no pid namespace for Orca (unshare refused)"; exit 77; }

here=$(cd "$(dirname "$0")" && pwd)
source "$here/accessible_session.sh"
cleanup() {
    # unshare ignores SIGTERM; its child, the namespace's first process, goes with it.
    if [ -n "${orca_pid:-}" ]; then
        kill -KILL "$orca_pid" 2>/dev/null || true
        wait "$orca_pid" 2>/dev/null || true
    fi
    end_accessible_session
    [ -n "${SPEECH_TEST_KEEP:-}" ] && echo "kept $tmp" || rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

# What Orca said, one utterance a line (the lines of a long one joined by
# spaces), without the log's quoting.
spoken() {
    /usr/bin/python3 -c '
import re, sys
with open(sys.argv[1], encoding="utf-8", errors="replace") as log:
    text = log.read()
for said in re.findall(r" - SPEECH OUTPUT: \x27(.*?)\x27 ?\{[^{}]*\}\n", text, re.S):
    print(re.sub(r"\n +", " ", said))
' "$tmp/orca-debug.out" 2>/dev/null || true
}
mark() { spoken | wc -l; }
# Succeeds once an utterance after line FROM contains TEXT.
said_since() {
    local from=$1 text=$2
    spoken | tail -n +$((from + 1)) | grep -qF -- "$text"
}
# Keys to the program's window, then waits until Orca says every TEXT given.
# expect KEYS TEXT...
expect() {
    local keys=$1 from
    shift
    from=$(mark)
    # shellcheck disable=SC2086
    xdotool key --clearmodifiers --delay 60 $keys
    for text in "$@"; do
        wait_for said_since "$from" "$text" || fail "after '$keys' Orca did not say '$text'"
    done
    last=$from
}
# Fails when an utterance since the last expect contains TEXT.
not_said() {
    ! spoken | tail -n +$((last + 1)) | grep -qF -- "$1" || fail "Orca said '$1' after the last keys"
}
# How many utterances since the last expect contain TEXT.
times_said() {
    spoken | tail -n +$((last + 1)) | grep -cF -- "$1" || true
}

fail() {
    echo "FAIL: $*" >&2
    echo "--- what Orca said last" >&2
    spoken | tail -n 25 >&2
    for log in "$tmp"/*.log; do
        [ -s "$log" ] && { echo "--- $(basename "$log")" >&2; tail -n 15 "$log" >&2; }
    done
    exit 1
}


for tool in xdotool openbox; do
    command -v "$tool" >/dev/null || fail "$tool is missing"
done
export XDG_RUNTIME_DIR=$tmp/run HOME=$tmp/home XDG_CONFIG_HOME=$tmp/home/.config XDG_DATA_HOME=$tmp/home/.local/share
mkdir -p "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"
chmod 700 "$XDG_RUNTIME_DIR"
start_accessible_session
export AT_SPI_BUS_ADDRESS

openbox --sm-disable >"$tmp/openbox.log" 2>&1 &
pids+=($!)

# Speech goes nowhere: the dummy module stands in for a synthesiser, and Orca's
# debug file records what it would have said.
mkdir "$tmp/speechd"
cat >"$tmp/speechd/speechd.conf" <<'EOF'
AddModule "dummy" "sd_dummy" ""
DefaultModule dummy
# Audio through libao: its null fallback needs no sound device.
AudioOutputMethod "libao"
LogLevel 2
EOF
export SPEECHD_ADDRESS="unix_socket:$tmp/speechd.sock"
speech-dispatcher --run-single --config-dir "$tmp/speechd" --socket-path "$tmp/speechd.sock" --timeout 0 \
    --pid-file "$tmp/speechd.pid" --log-dir "$tmp" >"$tmp/speechd.log" 2>&1 &
pids+=($!)
wait_for test -S "$tmp/speechd.sock" || fail "speech-dispatcher did not start"

mkdir -p "$tmp/orca-prefs"
# Orca writes its debug file through a block buffer, so the last thing it said
# could wait there for the next several; opened line-buffered, each utterance
# is in the file as soon as it is spoken. Orca names itself orca just before
# it opens that file; renamed, it is not found by another Orca of the user,
# which would refuse to start beside it or, with --replace, end it. Orca itself
# is run unchanged.
"${own_pids[@]}" /usr/bin/python3 -c '
import builtins, ctypes, runpy, sys
log = sys.argv[-1]
plain_open = builtins.open
def line_buffered_log(file, mode="r", *args, **kwargs):
    if file == log and "w" in mode:
        kwargs["buffering"] = 1
        ctypes.CDLL(None).prctl(15, b"orca-under-test", 0, 0, 0)
    return plain_open(file, mode, *args, **kwargs)
builtins.open = line_buffered_log
sys.argv = ["/usr/bin/orca"] + sys.argv[1:]
runpy.run_path("/usr/bin/orca", run_name="__main__")
' --user-prefs "$tmp/orca-prefs" --debug-file "$tmp/orca-debug.out" >"$tmp/orca.log" 2>&1 &
pids+=($!)
orca_pid=$!
wait_for grep -qs "SPEECH OUTPUT" "$tmp/orca-debug.out" || fail "Orca did not start speaking"


# A copy in a folder of its own starts with an empty form.
mkdir "$tmp/app"
cp "$program" "$tmp/app/"
app=$tmp/app/$(basename "$program")
# Qt reads the bus address at start; a start that raced the registry never
# shows up there, and is made again.
for attempt in 1 2 3; do
    from=$(mark)
    # Qt 6 finds the bus through the session bus; given the address in its
    # environment, it never reached the registry here.
    env -u AT_SPI_BUS_ADDRESS QT_XCB_GL_INTEGRATION=none QT_QPA_PLATFORM=xcb QT_ACCESSIBILITY=1 "$app" >"$tmp/program.log" 2>&1 &
    program_pid=$!
    pids+=($program_pid)
    window_deadline=$((SECONDS + 30))
    until said_since "$from" "Wendrel App"; do
        [ $SECONDS -lt $window_deadline ] && [ $SECONDS -lt $deadline ] || break
        sleep 0.2
    done
    said_since "$from" "Wendrel App" && break
    kill "$program_pid" 2>/dev/null || true
    wait "$program_pid" 2>/dev/null || true
    [ $attempt -lt 3 ] || fail "the program's window never reached Orca"
done
last=$from

# The window says what it is.
said_since "$last" "香港求职招聘申请表, Job Application Form — Hong Kong" \
    || wait_for said_since "$last" "香港求职招聘申请表, Job Application Form — Hong Kong" \
    || fail "the window's purpose was not spoken"
wait_for said_since "$last" "申请职位 Position Applied" || fail "the first field was not spoken"

# A group is entered with its title once, and no loose labels.
expect "Tab Tab Tab" "个人资料, Personal Particulars panel" "中文姓名 Name in Chinese text"
not_said "Name in Chinese Name in English"
[ "$(times_said "个人资料, Personal Particulars")" -eq 1 ] || fail "the group's title was spoken more than once"

# A drop-down speaks its value on focus and when the arrows or type-ahead change it.
expect "Tab Tab" "性别 Gender combo box" "男 Male"
expect "Down" "女 Female"
expect "m" "男 Male"
[ "$(times_said "男 Male")" -eq 1 ] || fail "the drop-down's new value was not spoken once"
# A choice made in the list is read once, as the focus comes back from it;
# the wait is longer than a choice takes to settle and be told.
expect "alt+Down" "List with 2 items"
expect "Down" "女 Female"
expect "Return" "性别 Gender combo box" "女 Female"
sleep 0.8
[ "$(times_said "女 Female")" -eq 1 ] || fail "the choice made in the list was spoken more than once"

# A date editor speaks its new date, never its hidden calendar.
expect "Tab" "出生日期 Date of Birth"
years_back() {
    /usr/bin/python3 -c 'import datetime, sys; d = datetime.date.today(); n = int(sys.argv[1])
print(d.replace(year=d.year - n, day=min(d.day, 28) if d.month == 2 else d.day).strftime("%Y-%m-%d %A"))' "$1"
}
# Ten quick presses are one run of changes (and one undo step): told once,
# with the last date, its weekday and the hint that came up on the way.
read -r ten_back ten_back_day <<<"$(years_back 10)"
expect "Down Down Down Down Down Down Down Down Down Down" "$ten_back 星期" ", $ten_back_day. 出生日期 Date of Birth：按此出生日期未满 15 岁"
read -r five_back _ <<<"$(years_back 5)"
[ "$(times_said "$five_back")" -eq 0 ] || fail "a date on the way was spoken"
[ "$(times_said "未满 15 岁")" -eq 1 ] || fail "the hint was not spoken once"
expect "ctrl+z" "已撤销：修改“出生日期”, Undone. $(date +%Y-%m-%d) 星期"
[ "$(times_said "$ten_back")" -eq 0 ] || fail "a date was spoken again after its undo"
# The calendar does not open for a screen reader; the keys say how to enter the date.
expect "alt+Down" "请直接输入日期，或用上下键逐步调整, Type the date, or step it with Up and Down"
not_said "table"
not_said "column header"

# A hint that comes up while typing, and a mark on leaving, are told without moving the focus.
expect "Tab" "香港身份证号码 HKID No."
expect "A 1 2 3 4 5 6 parenleft 0 parenright" "right paren"
# Told on leaving; entered again, the value is read whole.
expect "shift+Tab Tab" "香港身份证号码 HKID No.：校验码与号码不符" "A123456(0) selected"
[ "$(spoken | grep -cF "HKID No.：校验码与号码不符")" -eq 1 ] || fail "the hint was not told once"
expect "Tab Tab Tab" "联络电话 Contact No. text"
expect "x at" "at"
expect "Tab" "电邮地址 Email text" "联络电话 Contact No.：联络电话格式不正确"

# Every box is read whole, every time.
for _ in 1 2; do
    expect "ctrl+s" "alert 无法提交：" "申请职位（Position Applied）为必填项"
    # Two of its lines, as only the box holds them together.
    [ "$(times_said "中文姓名（Name in Chinese）为必填项 英文姓名")" -eq 1 ] || fail "the box's text was not spoken once"
    expect "Return" "Wendrel App frame"
done
expect "ctrl+o" "alert 没有可导入的资料：还没有提交过资料"
expect "Return" "Wendrel App frame"

# Clear, and undo of it, are told.
# From the first field back past 撤销 (重做 is off), 打印 and 导出 PDF.
expect "shift+Tab" "撤销 push button"
expect "shift+Tab shift+Tab shift+Tab" "清空 push button"
expect "space" "表单已清空, Form cleared"
expect "ctrl+z" "已撤销：清空, Undone"

# After a refused submit, a phone number typed right is told once as corrected,
# and no mark is told while it is typed.
expect "ctrl+s" "alert 无法提交："
expect "Return" "申请职位 Position Applied text"

# The undo button takes the cursor back to the field it changed, so the
# next keys go on from there.
expect "C l e r k" "k"
expect "shift+Tab" "撤销 push button"
expect "space" "已撤销：修改“申请职位”, Undone. 申请职位 Position Applied：空, empty"
expect "Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab" "联络电话 Contact No. text"
expect "9 1 2 3 4 5 6 7" "联络电话：已改正, Contact No.: corrected"
not_said "联络电话 Contact No.："
expect "Tab" "电邮地址 Email text"
[ "$(times_said "已改正")" -eq 0 ] || fail "corrected was told again on leaving"

# The close question, whole.
expect "alt+F4" "alert 尚未提交：" "关闭前要提交吗？"
expect "Escape" "Wendrel App frame"

# Announcements come from a status bar, which Orca speaks without its role.
! spoken | grep -qF "notification" || fail "Orca said notification"
# Separators are heard as pauses and words: Orca names a "·" or "→" it is given.
for sign in "·" "→"; do
    ! spoken | grep -qF -- "$sign" || fail "Orca was given '$sign' to say"
done
echo "PASS"
