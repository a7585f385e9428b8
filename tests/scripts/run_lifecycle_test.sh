#!/usr/bin/env bash
# scripts/run as people use it, headless: interrupted with Ctrl+C at two
# moments and run again with another file, given a relative FILE from
# another folder, a block whose grouped view is empty, an empty block, a
# host that fails, two runs at once, and the time a run takes to return
# after its screenshot. Every process a run starts carries a tag in its
# environment; after each case none of them may be left.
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

expect_nothing_left() {
    local left
    sleep 0.5
    left=$(left_running)
    [ -z "$left" ] || fail "$1: still running: $left"
}

run() {
    env -u DISPLAY -u QUILLON_WINE_SESSION -u WINEPREFIX QUILLON_TEST_TAG="$tag" "$root/scripts/run" "$@"
}

# Waits up to $2 seconds for file $1 to hold the text $3.
wait_for_text() {
    local i
    for ((i = 0; i < $2 * 10; i++)); do
        grep -q "$3" "$1" 2>/dev/null && return 0
        sleep 0.1
    done
    return 1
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
    wait "$pid" || status=$?
    [ "$status" -eq 130 ] || fail "Ctrl+C when $moment: exit code $status, expected 130: $(cat "$out")"
    expect_nothing_left "Ctrl+C when $moment"

    output=$(run --text "$tmp/second.txt" 2>&1)
    status=$?
    [ "$status" -eq 0 ] || fail "the run after Ctrl+C when $moment: exit code $status: $output"
    echo "$output" | grep -qxF "Quillon shows: $second_status" ||
        fail "the run after Ctrl+C when $moment does not show the second file: $output"
    expect_nothing_left "the run after Ctrl+C when $moment"
done

# --- a relative FILE is taken from the caller's folder ---
output=$(cd "$tmp" && run --text second.txt 2>&1)
echo "$output" | grep -qxF "Quillon shows: $second_status" || fail "relative FILE: $output"
expect_nothing_left "relative FILE"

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
kill -INT -- -"$pid"
wait "$pid"
expect_nothing_left "two runs"

# --- a headless run returns within seconds of its screenshot ---
log=$tmp/timed.log
run --text "$tmp/first.txt" 2>&1 | while IFS= read -r line; do echo "$(date +%s.%N) $line"; done >"$log"
end=$(date +%s.%N)
saved=$(awk -v png="$root/build/quillon.png" '$2 == png { print $1 }' "$log")
if [ -z "$saved" ]; then
    fail "timed run: no screenshot: $(cat "$log")"
else
    after=$(awk -v a="$saved" -v b="$end" 'BEGIN { printf "%.1f", b - a }')
    echo "returned ${after} s after the screenshot"
    awk -v t="$after" 'BEGIN { exit !(t < 5) }' || fail "timed run: returned $after s after its screenshot"
fi
expect_nothing_left "timed run"

[ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "scripts/run lifecycle: ok"
