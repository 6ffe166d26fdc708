#!/usr/bin/env bash
# The two commands a newcomer runs, from a copy of the project in a folder
# whose path has spaces and Chinese characters, as a Windows user's
# "C:\Users\Chan Tai Man\Documents" or a Linux user's "~/My Projects" has:
# each row's command, its exit status and a line it prints; as root also the
# quick suite without the right to mount.
#   tests/commands.sh SOURCE_DIR
# It builds the quick suite once more there (a minute on 15 cores, a few on 2).
set -euo pipefail
source=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
folder="$tmp/My Projects/求职 申请表"
mkdir -p "$folder"
# The project's files as they stand, changes not yet committed included
# (where git may make a commit of them: else as last committed).
git -C "$source" rev-parse --git-dir >/dev/null 2>&1 || { echo "SKIPPED: $source is not a git checkout"; exit 77; }
commit=$(git -C "$source" stash create 2>/dev/null) || commit=
git -C "$source" archive "${commit:-HEAD}" | tar -x -C "$folder"

rows=(
    "the quick suite|./test --quick|0|suites: 1 passed, 0 failed"
    "./run without a display|tests/no_display.sh ./run|0|DISPLAY unset: status 1 and the sentence"
)
# Root in a container that refuses mounts and mount namespaces, as Docker's
# default does: the tests that need them skip, and say why.
if [ "$(id -u)" -eq 0 ]; then
    rows+=("the quick suite without the right to mount|setpriv --bounding-set -sys_admin ./test --quick|0|suites: 1 passed, 0 failed")
fi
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
