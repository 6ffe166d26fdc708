#!/usr/bin/env bash
# Runs the built program on the offscreen platform under strace until its
# window is up and for two seconds more, then ends it, and fails if it or any
# process it starts opened an Internet socket (IPv4 or IPv6) or connected to
# an Internet address. Local sockets (AF_UNIX, such as a session bus) are fine.
set -euo pipefail
program=$1
command -v strace >/dev/null || { echo "strace is not installed"; exit 77; }
# Without ptrace rights (a container, a process already traced) strace cannot trace at all.
if ! reason=$(strace -f -qq -o /dev/null true 2>&1); then
    echo "strace cannot trace here, so the check is skipped: $reason"
    exit 77
fi
tmp=$(mktemp -d)
tracer=""
trap '[ -z "$tracer" ] || kill $tracer 2>/dev/null || true; rm -rf "$tmp"' EXIT
# A folder of its own, as the program keeps its data file beside itself.
cp "$program" "$tmp/"
copy="$tmp/$(basename "$program")"

TMPDIR=$tmp QT_QPA_PLATFORM=offscreen strace -f -qq -e trace=socket,connect,%file -o "$tmp/trace" "$copy" >"$tmp/output" 2>&1 &
tracer=$!
# The window looks for its data file once it is built; a loaded machine may take a while.
for _ in $(seq 600); do
    grep -q "hk_app_data.json" "$tmp/trace" 2>/dev/null && break
    kill -0 $tracer 2>/dev/null || break
    sleep 0.1
done
if ! grep -q "hk_app_data.json" "$tmp/trace"; then
    echo "the program never got as far as its data file:"
    cat "$tmp/output"
    exit 1
fi
sleep 2
main=$(awk -v copy="$copy" 'index($0, "execve(\"" copy "\"") { print $1; exit }' "$tmp/trace")
kill -TERM "$main" || { echo "the program did not keep running:"; cat "$tmp/output"; exit 1; }
wait $tracer || true
tracer=""

echo "sockets the program opened and connections it made:"
grep -E ' (socket|connect)\(' "$tmp/trace" || echo "none"
if grep -q 'AF_INET' "$tmp/trace"; then
    echo "the program used the network"
    exit 1
fi
