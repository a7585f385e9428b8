#!/usr/bin/env bash
# scripts/make-zip when it cannot finish: a member it cannot read, a folder
# that is not there, and the program ended while it writes. Each must end
# with 1 and a message, leave no ZIP.partial, and leave ZIP as it was.
set -u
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

# Ended by SIGTERM while it writes: a member that is a FIFO blocks the
# writing until the test has seen the partial file and sent the signal.
mkfifo "$tmp/release/z-fifo"
"$root/scripts/make-zip" "$tmp/release" "$zip" 0 >"$tmp/term.out" 2>&1 &
pid=$!
wait_until 20 test -e "$zip.partial" || fail "SIGTERM: no partial file while writing"
kill -TERM "$pid"
status=0
ended_within 20 "$pid" || status=$?
expect_failed_run "SIGTERM" "$status" "$(cat "$tmp/term.out")"

[ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "scripts/make-zip failures: ok"
