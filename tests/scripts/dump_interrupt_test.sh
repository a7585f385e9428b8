#!/usr/bin/env bash
# Ctrl+C ends `ridava-dump --watch` normally (exit 0), after it printed the
# block once: Wine turns the terminal's SIGINT into the console's Ctrl+C
# event, as Windows sends it. Runs in the Wine session of scripts/test, or
# makes one of its own.
set -u
set -m # the watch gets a process group of its own, as a terminal's job does
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/tests/scripts/lib.sh"
tmp=$(mktemp -d)
export WINEPREFIX=${WINEPREFIX:-$root/build/windows/wineprefix}
own_session=
cleanup() {
    exec 7>&- 2>/dev/null
    [ -z "$own_session" ] || wineserver_stop
    xvfb_stop
    rm -rf "$tmp"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}
if [ -z "${QUILLON_WINE_SESSION:-}" ]; then
    own_session=1
    export QUILLON_WINE_SESSION=1
    [ -n "${DISPLAY:-}" ] || xvfb_start || fail "no X display"
    "$root/scripts/wine-prefix" || fail "scripts/wine-prefix"
fi

printf 'a.k\tv\n' >"$tmp/block.txt"
start_host "$root/build/windows/ridava-host.exe" --text "$tmp/block.txt" ||
    fail "the host did not publish: $(cat "$tmp/host.out")"

"$root/scripts/wine-run" "$root/build/windows/ridava-dump.exe" --watch 0.1 >"$tmp/watch.out" 2>&1 7>&- &
watch=$!
wait_until 30 grep -q 'k: v' "$tmp/watch.out" || fail "the watch did not print the block: $(cat "$tmp/watch.out")"
kill -INT -- -"$watch"
status=0
ended_within 30 "$watch" || status=$?
[ "$status" -eq 0 ] || fail "Ctrl+C ended the watch with $status, expected 0: $(cat "$tmp/watch.out")"
[ "$(grep -c '^--- ' "$tmp/watch.out")" -eq 1 ] || fail "the watch printed: $(cat "$tmp/watch.out")"
exec 7>&-
ended_within 30 "$host_pid" || fail "the host did not end with 0 in time: $(cat "$tmp/host.out")"
echo "ridava-dump --watch, Ctrl+C: ok"
