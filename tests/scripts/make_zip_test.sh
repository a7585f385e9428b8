#!/usr/bin/env bash
# scripts/make-zip when it cannot finish: a member it cannot read, a folder
# that is not there, and the program ended while it writes (Ctrl+C, SIGTERM,
# SIGHUP). Each must end with 1 and a message, leave no ZIP.partial, and
# leave ZIP as it was. A signal that comes once ZIP is in place ends nothing:
# 0, and the zip whole.
set -u
set -m # each run gets its own process group, as a terminal's job does
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/tests/scripts/lib.sh"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
zip=$tmp/out/release.zip
mkdir -p "$tmp/out" "$tmp/release"
echo hello >"$tmp/release/a.txt"

# A zip built before, which a failed run must leave as it was.
"$root/scripts/make-zip" "$tmp/release" "$zip" 0 || fail "the first zip was not made"
cp "$zip" "$tmp/before.zip"

expect_failed_run() { # case, status, output
    [ "$2" -eq 1 ] || fail "$1: exit code $2, expected 1: $3"
    echo "$3" | grep -q '^scripts/make-zip: ' || fail "$1: no message: $3"
    [ ! -e "$zip.partial" ] || fail "$1: $zip.partial was left behind"
    cmp -s "$zip" "$tmp/before.zip" || fail "$1: the earlier zip changed"
}

# A member that cannot be read (a link to nothing), after one that was
# already written: the partial file exists when the failure comes.
ln -s "$tmp/nowhere" "$tmp/release/z-broken-link"
output=$("$root/scripts/make-zip" "$tmp/release" "$zip" 0 2>&1)
expect_failed_run "unreadable member" $? "$output"
rm "$tmp/release/z-broken-link"

output=$("$root/scripts/make-zip" "$tmp/no-such-folder" "$zip" 0 2>&1)
expect_failed_run "missing folder" $? "$output"

# A signal right after ZIP is in place: os.replace, as make-zip calls it,
# sends one to the program the moment it returns.
status=0
output=$(python3 - "$root/scripts/make-zip" "$tmp/release" "$tmp/out/signalled.zip" 0 2>&1 <<'PY'
import os, runpy, signal, sys
replace = os.replace
def replace_then_signal(source, target):
    replace(source, target)
    os.kill(os.getpid(), signal.SIGTERM)
os.replace = replace_then_signal
sys.argv = sys.argv[1:]
runpy.run_path(sys.argv[0], run_name="__main__")
PY
) || status=$?
[ "$status" -eq 0 ] || fail "a signal after the zip was in place: exit code $status, expected 0: $output"
python3 -c 'import sys, zipfile; sys.exit(zipfile.ZipFile(sys.argv[1]).testzip() is not None)' "$tmp/out/signalled.zip" ||
    fail "a signal after the zip was in place: no whole zip"

# Ended while it writes: a member that is a FIFO blocks the writing until
# the test has seen the partial file and sent the signal (to the whole job,
# as a terminal sends Ctrl+C).
mkfifo "$tmp/release/z-fifo"
for signal in INT TERM HUP; do
    "$root/scripts/make-zip" "$tmp/release" "$zip" 0 >"$tmp/signal.out" 2>&1 &
    pid=$!
    wait_until 20 test -e "$zip.partial" || fail "SIG$signal: no partial file while writing"
    kill -"$signal" -- -"$pid"
    status=0
    ended_within 20 "$pid" || status=$?
    expect_failed_run "SIG$signal" "$status" "$(cat "$tmp/signal.out")"
    ! grep -q Traceback "$tmp/signal.out" || fail "SIG$signal: a traceback: $(cat "$tmp/signal.out")"
done

[ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "scripts/make-zip failures: ok"
