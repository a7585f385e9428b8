#!/usr/bin/env bash
# scripts/run --replay FILE, headless: a recording replayed beside Quillon
# leaves a screenshot of the window showing it; a file that is no recording,
# or a damaged one, ends the run with the host's own code and message; and
# nothing any run started is left running.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/tests/scripts/lib.sh"
tag=quillon-replay-test-$$
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}
run() {
    env -u DISPLAY -u QUILLON_WINE_SESSION -u WINEPREFIX QUILLON_TEST_TAG="$tag" "$root/scripts/run" "$@"
}

# Recordings laid out as docs/recording.md tells: two whole frames, 300 ms
# apart; the same with a byte of its first frame changed; and text.
python3 - "$tmp" <<'PY'
import struct, sys, zlib
def frame(kind, payload, ms):
    head = struct.pack('<IBqh', len(payload), kind, ms, 540)
    head += struct.pack('<I', zlib.crc32(head))
    return head + payload + struct.pack('<I', zlib.crc32(head + payload))
start = b'\x89RDV\r\n\x1a\n' + struct.pack('<I', 1)
good = start + frame(2, b'g.k\x01one\r\n', 1765543249123) + frame(2, b'g.k\x01two\r\n', 1765543249423)
open(sys.argv[1] + '/good.rec', 'wb').write(good)
bad = bytearray(good)
bad[12 + 19 + 4] ^= 1
open(sys.argv[1] + '/damaged.rec', 'wb').write(bytes(bad))
open(sys.argv[1] + '/text.rec', 'wb').write(b'g.k\tv\n')
PY

png=$root/build/quillon.png
rm -f "$png"
status=0
output=$(run --replay "$tmp/good.rec" 2>&1) || status=$?
echo "$output" | tail -n 3
[ "$status" -eq 0 ] || fail "a replay ended with $status: $output"
echo "$output" | grep -q 'published frame 1/2 2025-12-12T21:40:49.123+09:00' || fail "no first frame: $output"
echo "$output" | grep -qx "$png" || fail "the screenshot's path was not printed: $output"
[ -s "$png" ] || fail "no screenshot"

while IFS='|' read -r name code text file; do
    status=0
    output=$(run --replay "$tmp/$file" 2>&1) || status=$?
    [ "$status" -eq "$code" ] || fail "$name: exit code $status, not $code: $output"
    echo "$output" | grep -qF "$text" || fail "$name: no message \"$text\": $output"
done <<CASES
not a recording|12|not a recording|text.rec
a damaged recording|13|is damaged: frame 1 at byte 12: its checksum fails|damaged.rec
no such FILE|2|no such file|missing.rec
CASES
status=0
output=$(run --replay 2>&1) || status=$?
[ "$status" -eq 2 ] || fail "--replay without FILE: exit code $status: $output"

left=$(wait_until_untagged 10 "$tag") || fail "the runs left these running: $left"
echo "scripts/run --replay: ok"
