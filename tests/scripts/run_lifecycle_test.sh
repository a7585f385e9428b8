#!/usr/bin/env bash
# scripts/run as people use it, headless: interrupted with Ctrl+C at two
# moments and run again with another file, given a relative FILE from
# another folder in a locale whose decimal mark is a comma, a block whose
# grouped view is empty, an empty block, a host that fails, two runs at once,
# a lock left held by what a killed run started, each other way a run ends
# early with its own code (bad usage, no display, Xvfb failing, the host
# ending before the window shows, the build failing, the host failing or
# never saying it published, Quillon failing with and without a display, no
# Marlett font, the screenshot failing), and the time a run takes to return
# after its screenshot. Every process a run starts carries a tag in its
# environment; after each case none of them may be left, and build/run holds
# only what README names.
set -u
set -m # each background run gets its own process group, as a terminal's job does
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/tests/scripts/lib.sh"
tag=quillon-run-test-$$
tmp=$(mktemp -d)
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# Processes started by a run of this test (zombies aside).
left_running() {
    tagged_processes "$tag"
}

# After each case: nothing the run started still runs, and build/run holds
# only what README names.
expect_nothing_left() {
    local left name
    left=$(wait_until_untagged 10 "$tag") || fail "$1: still running: $left"
    for name in $(ls -A "$root/build/run" 2>/dev/null); do
        case $name in
        lock | wineprefix | wineprefix.lock | xvfb.log | import.log) ;;
        *) fail "$1: build/run keeps $name" ;;
        esac
    done
}

run() {
    env -u DISPLAY -u QUILLON_WINE_SESSION -u WINEPREFIX QUILLON_TEST_TAG="$tag" "$root/scripts/run" "$@"
}

# Waits up to $2 seconds for file $1 to hold the text $3.
wait_for_text() {
    wait_until "$2" grep -q "$3" "$1" 2>/dev/null
}

cleanup() {
    local pids
    pids=$(left_running | awk '{print $2}')
    [ -n "$pids" ] && kill $pids 2>/dev/null
    rm -rf "$tmp"
}
trap cleanup EXIT

printf 'a.k\tfirst\n' >"$tmp/first.txt"                # 11 bytes of content
printf 'b.k\tthe second file\n' >"$tmp/second.txt"     # 21
printf 'no dot on this line\n' >"$tmp/no-group.txt"    # 21, grouped view empty
: >"$tmp/empty.txt"
first_status='Total 15 byte(s) / 11 byte(s) in use.'
second_status='Total 25 byte(s) / 21 byte(s) in use.'

# --- Ctrl+C at two moments, then a run with another file shows that file ---
for moment in "the host has published" "the window shows the block"; do
    out=$tmp/interrupted.out
    : >"$out"
    QUILLON_RUN_WAIT=60 run --text "$tmp/first.txt" >"$out" 2>&1 &
    pid=$!
    if [ "$moment" = "the host has published" ]; then
        wait_for_text "$out" 120 'published' || fail "Ctrl+C when $moment: the host never published: $(cat "$out")"
    else
        wait_for_text "$out" 120 'Quillon shows' || fail "Ctrl+C when $moment: the window never showed: $(cat "$out")"
    fi
    kill -INT -- -"$pid" # Ctrl+C reaches the whole foreground job
    status=0
    ended_within 60 "$pid" || status=$?
    [ "$status" -eq 130 ] || fail "Ctrl+C when $moment: exit code $status, expected 130: $(cat "$out")"
    expect_nothing_left "Ctrl+C when $moment"

    output=$(run --text "$tmp/second.txt" 2>&1)
    status=$?
    [ "$status" -eq 0 ] || fail "the run after Ctrl+C when $moment: exit code $status: $output"
    echo "$output" | grep -qxF "Quillon shows: $second_status" ||
        fail "the run after Ctrl+C when $moment does not show the second file: $output"
    expect_nothing_left "the run after Ctrl+C when $moment"
done

# --- a relative FILE is taken from the caller's folder; in a locale whose
# decimal mark is a comma, every wait still waits ---
problem=$(comma_locale_ready) || fail "no comma locale: $problem"
output=$(cd "$tmp" && LC_ALL=$comma_locale run --text second.txt 2>&1)
status=$?
[ "$status" -eq 0 ] || fail "relative FILE under $comma_locale: exit code $status: $output"
echo "$output" | grep -qxF "Quillon shows: $second_status" || fail "relative FILE under $comma_locale: $output"
expect_nothing_left "relative FILE under $comma_locale"

# --- blocks that show no group: a line without a dot, and no content ---
for file in no-group.txt empty.txt; do
    start=$SECONDS
    output=$(run --text "$tmp/$file" 2>&1)
    status=$?
    [ "$status" -eq 0 ] || fail "$file: exit code $status: $output"
    echo "$output" | grep -qx "$root/build/quillon.png" || fail "$file: no screenshot: $output"
    [ $((SECONDS - start)) -lt 45 ] || fail "$file: took $((SECONDS - start)) s"
    expect_nothing_left "$file"
done

# --- a host that fails: its message and its exit code, at once ---
truncate -s 4294967296 "$tmp/huge.bin" # one byte more than a block can hold
start=$SECONDS
output=$(run "$tmp/huge.bin" 2>&1)
status=$?
[ "$status" -eq 3 ] || fail "failing host: exit code $status, expected the host's 3: $output"
echo "$output" | grep -q 'ridava-host: .*at most 4294967291' || fail "failing host: no host message: $output"
[ $((SECONDS - start)) -lt 30 ] || fail "failing host: took $((SECONDS - start)) s"
expect_nothing_left "failing host"

# --- two runs at once: the second is refused, the first goes on ---
out=$tmp/first-run.out
QUILLON_RUN_WAIT=60 run --text "$tmp/first.txt" >"$out" 2>&1 &
pid=$!
wait_for_text "$out" 120 'Quillon shows' || fail "two runs: the first never showed its block: $(cat "$out")"
output=$(run --text "$tmp/second.txt" 2>&1)
status=$?
[ "$status" -eq 5 ] || fail "two runs: the second exited with $status, expected 5: $output"
echo "$output" | grep -q 'another scripts/run is running' || fail "two runs: no clear refusal: $output"
grep -qxF "Quillon shows: $first_status" "$out" || fail "two runs: the first run's block changed: $(cat "$out")"
kill -0 "$pid" 2>/dev/null || fail "two runs: the first run ended early"
# Nothing the first run started holds its lock: only its own shell.
holders=$(fuser "$root/build/run/lock" 2>/dev/null | wc -w)
[ "$holders" -eq 1 ] || fail "two runs: the lock is held by $holders processes: $(fuser -v "$root/build/run/lock" 2>&1)"
kill -INT -- -"$pid"
status=0
ended_within 60 "$pid" || status=$?
[ "$status" -eq 130 ] || fail "two runs: Ctrl+C ended the first with $status, expected 130: $(cat "$out")"
expect_nothing_left "two runs"

# --- each other way a run ends early: its own code and message ---
# A command that stands in for a tool of the system, first on PATH.
fake() { # name, script body
    mkdir -p "$tmp/fake"
    printf '#!/bin/sh\n%s\n' "$2" >"$tmp/fake/$1"
    chmod +x "$tmp/fake/$1"
}
fake_run() { # as run, with the fakes first on PATH
    PATH=$tmp/fake:$PATH run "$@"
}
# Checks how a run ended: case, expected code, expected text, code, output.
expect_end() {
    [ "$4" -eq "$2" ] || fail "$1: exit code $4, expected $2: $5"
    echo "$5" | grep -qF "$3" || fail "$1: no message \"$3\": $5"
    expect_nothing_left "$1"
}

while IFS='|' read -r name code text args; do
    # shellcheck disable=SC2086 # the arguments split at spaces, as written
    output=$(run $args 2>&1)
    expect_end "$name" "$code" "$text" $? "$output"
done <<CASES
bad usage, an unknown option|2|usage: scripts/run|--no-such-option
bad usage, two files|2|usage: scripts/run|--text $tmp/first.txt $tmp/second.txt
no such FILE|2|no such file: $tmp/missing.txt|--text $tmp/missing.txt
CASES

output=$(env DISPLAY=:31999 QUILLON_TEST_TAG="$tag" "$root/scripts/run" --text "$tmp/first.txt" 2>&1)
expect_end "an unreachable display" 6 "cannot reach the display :31999" $? "$output"

fake Xvfb 'echo "Fatal server error: no screens found (a stand-in)" >&2; exit 1'
output=$(fake_run --text "$tmp/first.txt" 2>&1)
expect_end "Xvfb cannot start" 6 "cannot start Xvfb" $? "$output"
echo "$output" | grep -q "no screens found (a stand-in)" || fail "Xvfb cannot start: its message is not shown: $output"
rm "$tmp/fake/Xvfb"

# The host ends right after it has published, before Quillon shows it:
# its processes are found while it starts, and killed the moment it says
# it has published.
out=$tmp/host-ends.out
: >"$out"
run --text "$tmp/first.txt" >"$out" 2>&1 &
pid=$!
host_processes() {
    tagged_processes "$tag" | awk '/ridava-host/ { print $2 }'
}
wait_until 120 eval '[ -n "$(host_processes)" ]' || fail "host ends: the host never started: $(cat "$out")"
host=$(host_processes)
wait_for_text "$out" 120 'published' || fail "host ends: the host never published: $(cat "$out")"
# shellcheck disable=SC2046 # one pid a word
kill -KILL $host $(host_processes) 2>/dev/null
status=0
ended_within 60 "$pid" || status=$?
expect_end "the host ends after publishing" 7 "the host stopped before the window showed its block" "$status" "$(cat "$out")"

# A build that fails (make's own code is 2) ends the run with 1.
fake cmake "[ \"\$1\" != --build ] || { echo 'make: *** [all] Error 2 (a stand-in)' >&2; exit 2; }
exec $(command -v cmake) \"\$@\""
output=$(fake_run --text "$tmp/first.txt" 2>&1)
expect_end "the build fails" 1 "scripts/run: the build failed" $? "$output"
rm "$tmp/fake/cmake"

# Wine's programs failing: a stand-in wine64, first on PATH, runs the real
# one for everything but the program a case names. The host that never says
# it published is a real Wine program that waits, given a deadline of 5 s.
while IFS='|' read -r name code text program stand_in; do
    fake wine64 "case \$1 in *$program) $stand_in ;; esac
exec $wine \"\$@\""
    output=$(QUILLON_PUBLISH_DEADLINE=5 fake_run --text "$tmp/first.txt" 2>&1)
    expect_end "$name" "$code" "$text" $? "$output"
done <<CASES
the host ends without publishing|10|the host ended without publishing (exit code 1)|ridava-host.exe|echo "ridava-host: a stand-in that fails" >&2; exit 1
the host never says it published|10|the host did not say it published within 5 s|ridava-host.exe|exec $wine "$root/build/windows/wait-for-block.exe" 300
Quillon cannot create its window|11|Quillon failed (exit code 1: its window could not be created) before its window showed the block|Quillon.exe|exit 1
CASES
# With a display, the run waits for Quillon: its failure ends the run with
# 11 too, not 0.
xvfb_start "$tmp/xvfb.log" || fail "no display for the run with a display"
output=$(PATH=$tmp/fake:$PATH env QUILLON_TEST_TAG="$tag" "$root/scripts/run" --text "$tmp/first.txt" 2>&1)
expect_end "Quillon fails on a display" 11 "Quillon failed (exit code 1: its window could not be created)" $? "$output"
xvfb_stop
unset DISPLAY
rm "$tmp/fake/wine64"

# A Wine prefix without Marlett, where it cannot be found: 9, before the
# window draws its caption buttons as letters. The next run copies it back.
rm -f "$root/build/run/wineprefix/drive_c/windows/Fonts/marlett.ttf"
mkdir -p "$tmp/no-fonts"
output=$(QUILLON_WINE_FONTS=$tmp/no-fonts run --text "$tmp/first.txt" 2>&1)
expect_end "no Marlett" 9 "Marlett ($tmp/no-fonts/marlett.ttf), the face Wine draws the caption buttons with, cannot be found" $? "$output"

# The screenshot fails three ways; the last good one stays. The first of
# these runs also finds the lock held by what a run killed outright left
# behind (not a scripts/run shell): it stops that and goes on.
png=$root/build/quillon.png
output=$(run --text "$tmp/first.txt" 2>&1) || fail "a run for a good screenshot: $output"
cp "$png" "$tmp/good.png"
python3 - "$tmp/blank.png" <<'PY' # a white 480x480 PNG: a screenshot that shows nothing
import struct, sys, zlib
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
rows = b"".join(b"\0" + b"\xff" * 480 * 3 for _ in range(480))
with open(sys.argv[1], "wb") as f:
    f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 480, 480, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
PY
env QUILLON_TEST_TAG="$tag" flock "$root/build/run/lock" sleep 600 &
leftover=$!
wait_until 10 eval '[ -n "$(fuser "$root/build/run/lock" 2>/dev/null)" ]' || fail "the leftover does not hold the lock"
while IFS='|' read -r name import; do
    fake import "$import"
    output=$(fake_run --text "$tmp/first.txt" 2>&1)
    expect_end "$name" 8 "scripts/run: the screenshot" $? "$output"
    cmp -s "$png" "$tmp/good.png" || fail "$name: the last good screenshot changed"
    if [ -n "$leftover" ]; then
        process_gone "$leftover" || fail "the run did not stop the leftover lock holder"
        echo "$output" | grep -q 'left holding the lock' || fail "the run did not say it stopped the leftover: $output"
        wait "$leftover" 2>/dev/null
        leftover=
    fi
done <<CASES
the screenshot fails|echo "import: unable to read X window image (a stand-in)" >&2; exit 1
the screenshot is empty|for last; do :; done; : >"\$last"
the screenshot is blank|for last; do :; done; cp "$tmp/blank.png" "\$last"
CASES
rm -rf "$tmp/fake"

# --- a headless run returns within seconds of its screenshot ---
# Each line stamped in microseconds as it arrives.
log=$tmp/timed.log
run --text "$tmp/first.txt" 2>&1 | while IFS= read -r line; do echo "$(now_microseconds) $line"; done >"$log"
status=${PIPESTATUS[0]}
end=$(now_microseconds)
[ "$status" -eq 0 ] || fail "timed run: exit code $status: $(cat "$log")"
saved=$(awk -v png="$root/build/quillon.png" '$2 == png { print $1 }' "$log")
if [ -z "$saved" ]; then
    fail "timed run: no screenshot: $(cat "$log")"
else
    after=$(((end - saved) / 100000)) # tenths of a second
    echo "returned $((after / 10)).$((after % 10)) s after the screenshot"
    [ "$after" -lt 50 ] || fail "timed run: returned $((after / 10)).$((after % 10)) s after its screenshot"
fi
expect_nothing_left "timed run"

[ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "scripts/run lifecycle: ok"
