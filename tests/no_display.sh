#!/usr/bin/env bash
# Started with no display to show its window on (no DISPLAY, or one that no
# server answers), the command ends with status 1 and the sentence saying how
# to go on, without Qt's abort or a core file.
#   tests/no_display.sh COMMAND [ARGUMENT...]
set -euo pipefail
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
dead=
for n in $(seq 900 999); do
    [ -e "/tmp/.X11-unix/X$n" ] || { dead=:$n; break; }
done
touch "$tmp/start"
failed=0
for display in "" "$dead"; do
    without=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ${display:+DISPLAY=$display})
    (ulimit -c unlimited && exec "${without[@]}" "$@") \
        >"$tmp/out" 2>"$tmp/err" </dev/null && code=0 || code=$?
    problems=()
    [ "$code" -eq 1 ] || problems+=("exit status $code, not 1")
    grep -qF '没有可显示窗口的桌面：请登录桌面后再打开本程序，或用 xvfb-run ./run 试用。' "$tmp/err" &&
        grep -qF 'No desktop to show the window on: log in to a desktop and start the program again, or try it with xvfb-run ./run.' "$tmp/err" ||
        problems+=("no sentence saying what to do")
    ! grep -q 'qt\.qpa\|[Aa]bort' "$tmp/err" || problems+=("Qt's own messages are shown")
    # The core would land in the program's folder or the one it was started from.
    [ -z "$(find . "$(dirname "$1")" -maxdepth 1 -name 'core*' -newer "$tmp/start")" ] || problems+=("a core file was left")
    if [ ${#problems[@]} -gt 0 ]; then
        printf 'DISPLAY %s: %s\n' "${display:-unset}" "${problems[*]}"
        cat "$tmp/err"
        failed=1
    else
        echo "DISPLAY ${display:-unset}: status 1 and the sentence"
    fi
done
exit $failed
