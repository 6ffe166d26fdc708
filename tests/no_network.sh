#!/usr/bin/env bash
# Runs the built program for two seconds on the offscreen platform under
# strace and fails if it or any process it starts opens an Internet socket
# (IPv4 or IPv6) or connects to an Internet address. Local sockets (AF_UNIX,
# such as a session bus) are fine.
set -euo pipefail
program=$1
command -v strace >/dev/null || { echo "strace is not installed"; exit 77; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# A folder of its own, as the program keeps its data file beside itself.
cp "$program" "$tmp/"
copy="$tmp/$(basename "$program")"

status=0
QT_QPA_PLATFORM=offscreen strace -f -qq -e trace=socket,connect,%file -o "$tmp/trace" \
    timeout -s TERM 2 "$copy" >"$tmp/output" 2>&1 || status=$?
# timeout says 124 when it had to end the program, so it was still running.
if [ $status -ne 124 ]; then
    echo "the program did not keep running for 2 s (status $status):"
    cat "$tmp/output" "$tmp/trace"
    exit 1
fi
grep -q "execve(\"$copy\"" "$tmp/trace" || { echo "strace did not follow the program:"; cat "$tmp/trace"; exit 1; }
# The window looks for its data file once it is built, so start-up was complete.
grep -q "hk_app_data.json" "$tmp/trace" || { echo "the program never got as far as its data file"; exit 1; }

echo "sockets the program opened and connections it made:"
grep -E ' (socket|connect)\(' "$tmp/trace" || echo "none"
if grep -q 'AF_INET' "$tmp/trace"; then
    echo "the program used the network"
    exit 1
fi
