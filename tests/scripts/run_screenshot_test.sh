#!/usr/bin/env bash
# scripts/run without a display: it must leave a PNG of the Quillon window at
# build/quillon.png, print that path, and leave nothing it started running.
# What it started carries a tag in its environment; other Quillons and hosts
# on the machine (another prefix, another clone) are none of its business.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/tests/scripts/lib.sh"
tag=quillon-screenshot-test-$$
png=$root/build/quillon.png
rm -f "$png"
output=$(env -u DISPLAY -u QUILLON_WINE_SESSION -u WINEPREFIX QUILLON_TEST_TAG="$tag" "$root/scripts/run" 2>&1)
echo "$output" | tail -n 3
echo "$output" | grep -qx "$png" || { echo "FAIL: the path was not printed"; exit 1; }
geometry=$(identify -format '%m %w %h' "$png")
echo "screenshot: $geometry"
[ "$geometry" = "PNG 480 480" ] || { echo "FAIL: expected a 480x480 PNG"; exit 1; }
# The window shows text, not just white: more than a handful of colours.
colours=$(identify -format '%k' "$png")
[ "$colours" -gt 4 ] || { echo "FAIL: the screenshot holds only $colours colours"; exit 1; }
left=$(wait_until_untagged 10 "$tag") || { echo "FAIL: the run left these running: $left"; exit 1; }
echo "scripts/run screenshot: ok"
