#!/usr/bin/env bash
# ridava-dump and ridava-host as a terminal runs them: Wine turns the
# terminal's SIGINT into the console's Ctrl+C event, as Windows sends it, and
# a Unix file that refuses a write into the Windows error a full disk gives.
# - Ctrl+C ends `ridava-dump --watch` normally (exit 0), after it printed
#   the block once;
# - a second Ctrl+C, while the first cannot finish (the watch is stuck in a
#   write nobody reads), ends it at once with STATUS_CONTROL_C_EXIT (58 here);
# - Ctrl+C ends a host whose input is still open with 0, and its block with it;
# - a full output (/dev/full) ends every mode with 3 and the reason, those
#   for scripts too; a reader that goes away ends a print with 3 and a
#   watch with 0, quietly;
# - a full disk for --save (a file size limit) ends it with 3, FILE as it was
#   and nothing left beside it.
# Runs in the Wine session of scripts/test, or makes one of its own.
set -u
set -m # each program gets a process group of its own, as a terminal's job does
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/tests/scripts/lib.sh"
tmp=$(mktemp -d)
export WINEPREFIX=${WINEPREFIX:-$root/build/windows/wineprefix}
cleanup() {
    exec 6>&- 7>&- 2>/dev/null
    session_leave
    rm -rf "$tmp"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}
session_join || fail "no Wine session: Xvfb or scripts/wine-prefix failed"
[ -z "$own_session" ] || "$wineserver" -p # outside the file size limit below

dump=$root/build/windows/ridava-dump.exe

# Waits up to $2 tenths of a second for process $1 to end; its status in
# $status, or 1 when it did not end.
wait_for_end() {
    local _
    for _ in $(seq "$2"); do
        kill -0 "$1" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$1" 2>/dev/null && return 1
    status=0
    wait "$1" || status=$?
}

# The bytes waiting in a named pipe that nobody reads.
pipe_bytes() {
    python3 -c 'import array, fcntl, os, sys, termios
fd = os.open(sys.argv[1], os.O_RDONLY | os.O_NONBLOCK)
n = array.array("i", [0])
fcntl.ioctl(fd, termios.FIONREAD, n)
print(n[0])' "$1"
}

# A block larger than a pipe holds: 4000 lines of 60 bytes.
for i in $(seq 4000); do printf 'g.key%05d\t%s\n' "$i" 'a value long enough to fill the pipe quickly, line after line'; done >"$tmp/block.txt"
start_host "$root/build/windows/ridava-host.exe" --text "$tmp/block.txt" ||
    fail "the host did not publish: $(cat "$tmp/host.out")"

# Ctrl+C ends a watch with 0.
"$root/scripts/wine-run" "$dump" --watch 0.1 >"$tmp/watch.out" 2>&1 7>&- &
watch=$!
wait_until 30 grep -q 'key04000: ' "$tmp/watch.out" || fail "the watch did not print the block: $(tail -c 300 "$tmp/watch.out")"
kill -INT -- -"$watch"
wait_for_end "$watch" 100 || fail "Ctrl+C did not end the watch: $(tail -c 300 "$tmp/watch.out")"
[ "$status" -eq 0 ] || fail "Ctrl+C ended the watch with $status, expected 0: $(tail -c 300 "$tmp/watch.out")"
[ "$(grep -c '^--- ' "$tmp/watch.out")" -eq 1 ] || fail "the watch printed: $(grep '^---' "$tmp/watch.out")"
echo "ridava-dump --watch, Ctrl+C: ok"

# A watch whose reader never reads is stuck in its first write: the first
# Ctrl+C cannot end it, the second does.
mkfifo "$tmp/unread"
exec 6<>"$tmp/unread" # held open, never read
"$root/scripts/wine-run" "$dump" --watch 0.1 >"$tmp/unread" 2>"$tmp/stuck.err" 7>&- 6>&- &
stuck=$!
wait_until 20 eval '[ "$(pipe_bytes "$tmp/unread")" -ge 49152 ]' || true
[ "$(pipe_bytes "$tmp/unread")" -ge 49152 ] || fail "the watch did not fill its pipe: $(cat "$tmp/stuck.err")"
kill -INT -- -"$stuck"
if wait_for_end "$stuck" 20; then # two seconds: the first Ctrl+C waits for the write
    fail "the first Ctrl+C ended a watch stuck in a write with $status: $(cat "$tmp/stuck.err")"
fi
kill -INT -- -"$stuck"
wait_for_end "$stuck" 100 || fail "a second Ctrl+C did not end the watch"
exec 6>&-
[ "$status" -eq 58 ] || fail "a second Ctrl+C ended the watch with $status, expected 58: $(cat "$tmp/stuck.err")"
echo "ridava-dump --watch, second Ctrl+C: ok"

# Every mode on a full output: 3 and the system's reason.
for args in "" "--raw" "--status" "--help" "--watch 0.1" "--version" "--utf8" "--raw --utf8" "--json" \
    "--json --status" "--get g.key00001" "--get g.key00001 --json" "--watch 0.1 --utf8" "--watch 0.1 --changes" \
    "--watch 0.1 --json" "--watch 0.1 --json --changes"; do
    status=0
    # shellcheck disable=SC2086 # the arguments split as given
    timeout 60 "$root/scripts/wine-run" "$dump" $args >/dev/full 2>"$tmp/full.err" 7>&- || status=$?
    [ "$status" -eq 3 ] || fail "ridava-dump $args >/dev/full: exit $status, expected 3: $(cat "$tmp/full.err")"
    grep -q 'cannot write to standard output: .*(error 112)' "$tmp/full.err" ||
        fail "ridava-dump $args >/dev/full said: $(cat "$tmp/full.err")"
done
echo "ridava-dump on a full output: ok"

# A reader that goes away: a print ends with 3 and no message, a watch
# with 0.
for args in "" "--json" "--utf8" "--watch 0.1" "--watch 0.1 --changes" "--watch 0.1 --json"; do
    # shellcheck disable=SC2086 # the arguments split as given
    timeout 60 "$root/scripts/wine-run" "$dump" $args 2>"$tmp/gone.err" 7>&- | head -c 100 >/dev/null
    status=${PIPESTATUS[0]}
    expected=3
    [ "${args#--watch}" != "$args" ] && expected=0
    [ "$status" -eq "$expected" ] || fail "ridava-dump $args | head: exit $status, expected $expected: $(cat "$tmp/gone.err")"
    [ ! -s "$tmp/gone.err" ] || fail "ridava-dump $args | head said: $(cat "$tmp/gone.err")"
done
echo "ridava-dump to a reader that goes away: ok"

# --save onto a disk that is full after 16 KiB (a file size limit; the
# signal it raises is ignored, so the write fails with the system's error).
mkdir "$tmp/saves"
printf 'kept' >"$tmp/saves/block.bin"
status=0
(
    trap '' XFSZ
    ulimit -f 16
    exec "$root/scripts/wine-run" "$dump" --save "$tmp/saves/block.bin" 2>"$tmp/save.err" 7>&-
) || status=$?
[ "$status" -eq 3 ] || fail "--save onto a full disk: exit $status, expected 3: $(cat "$tmp/save.err")"
grep -q 'cannot write .*block.bin: .*(error 31)' "$tmp/save.err" || fail "--save onto a full disk said: $(cat "$tmp/save.err")"
[ "$(cat "$tmp/saves/block.bin")" = kept ] || fail "--save onto a full disk changed FILE"
[ "$(ls -A "$tmp/saves")" = block.bin ] || fail "--save onto a full disk left: $(ls -A "$tmp/saves")"
echo "ridava-dump --save onto a full disk: ok"

# Ctrl+C ends the host, whose input is still open, with 0.
kill -INT -- -"$host_pid"
wait_for_end "$host_pid" 100 || fail "Ctrl+C did not end the host"
[ "$status" -eq 0 ] || fail "Ctrl+C ended the host with $status: $(cat "$tmp/host.out")"
status=0
"$root/scripts/wine-run" "$dump" --status >/dev/null 2>"$tmp/after.err" 7>&- || status=$?
[ "$status" -eq 1 ] || fail "the block outlived its host: ridava-dump exited $status"
echo "ridava-host with its input open, Ctrl+C: ok"
