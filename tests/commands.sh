#!/usr/bin/env bash
# The two commands a newcomer runs, from a copy of the project in a folder
# whose path has spaces and Chinese characters, as a Windows user's
# "C:\Users\Chan Tai Man\Documents" or a Linux user's "~/My Projects" has:
# each row's command, its exit status and a line it prints.
#   tests/commands.sh SOURCE_DIR
# It builds the quick suite once more there (a minute on 15 cores, a few on 2).
set -euo pipefail
source=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
folder="$tmp/My Projects/求职 申请表"
mkdir -p "$folder"
# The project's files as they stand, changes not yet committed included.
git -C "$source" rev-parse --git-dir >/dev/null 2>&1 || { echo "SKIPPED: $source is not a git checkout"; exit 77; }
commit=$(git -C "$source" stash create)
git -C "$source" archive "${commit:-HEAD}" | tar -x -C "$folder"

rows=(
    "the quick suite|./test --quick|0|suites: 1 passed, 0 failed"
    "./run without a display|tests/no_display.sh ./run|0|DISPLAY unset: status 1 and the sentence"
)
failed=0
for row in "${rows[@]}"; do
    IFS='|' read -r name command status line <<<"$row"
    (cd "$folder" && exec $command) >"$tmp/log" 2>&1 </dev/null && code=0 || code=$?
    if [ "$code" -eq "$status" ] && grep -qxF "$line" "$tmp/log"; then
        echo "$name: status $code, \"$line\""
    else
        echo "$name: status $code (expected $status) in $folder; the end of its output:"
        tail -n 40 "$tmp/log"
        failed=1
    fi
done
exit $failed
