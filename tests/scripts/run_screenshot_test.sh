#!/usr/bin/env bash
# scripts/run without a display: it must leave a PNG of the Quillon window at
# build/quillon.png, print that path, and leave nothing it started running.
# The window's caption buttons are drawn with Marlett: the prefix the run
# used must hold it, or they come out as the letters "0 1 r".
# What it started carries a tag in its environment; other Quillons and hosts
# on the machine (another prefix, another clone) are none of its business.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/tests/scripts/lib.sh"
tag=quillon-screenshot-test-$$
png=$root/build/quillon.png
rm -f "$png"
status=0
output=$(env -u DISPLAY -u QUILLON_WINE_SESSION -u WINEPREFIX QUILLON_TEST_TAG="$tag" "$root/scripts/run" 2>&1) || status=$?
echo "$output" | tail -n 3
[ "$status" -eq 0 ] || { echo "FAIL: scripts/run exited with $status"; exit 1; }
echo "$output" | grep -qx "$png" || { echo "FAIL: the path was not printed"; exit 1; }
geometry=$(identify -format '%m %w %h' "$png")
echo "screenshot: $geometry"
[ "$geometry" = "PNG 480 480" ] || { echo "FAIL: expected a 480x480 PNG"; exit 1; }
# The window shows text, not just white: more than a handful of colours.
colours=$(identify -format '%k' "$png")
[ "$colours" -gt 4 ] || { echo "FAIL: the screenshot holds only $colours colours"; exit 1; }
marlett=$root/build/run/wineprefix/drive_c/windows/Fonts/marlett.ttf
[ -s "$marlett" ] || { echo "FAIL: the run's Wine prefix has no $marlett: its caption buttons are letters"; exit 1; }
left=$(wait_until_untagged 10 "$tag") || { echo "FAIL: the run left these running: $left"; exit 1; }
echo "scripts/run screenshot: ok"
