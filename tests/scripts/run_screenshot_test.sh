#!/usr/bin/env bash
# scripts/run without a display: it must leave a PNG of the Quillon window at
# build/quillon.png, print that path, and leave neither the host nor Quillon
# running.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
png=$root/build/quillon.png
rm -f "$png"
output=$(env -u DISPLAY -u QUILLON_WINE_SESSION -u WINEPREFIX "$root/scripts/run" 2>&1)
echo "$output" | tail -n 3
echo "$output" | grep -qx "$png" || { echo "FAIL: the path was not printed"; exit 1; }
geometry=$(identify -format '%m %w %h' "$png")
echo "screenshot: $geometry"
[ "$geometry" = "PNG 480 480" ] || { echo "FAIL: expected a 480x480 PNG"; exit 1; }
# The window shows text, not just white: more than a handful of colours.
colours=$(identify -format '%k' "$png")
[ "$colours" -gt 4 ] || { echo "FAIL: the screenshot holds only $colours colours"; exit 1; }
sleep 1
left=$(ps -eo stat=,args= | awk '$1 !~ /^Z/ && /ridava-host.exe|Quillon.exe/ && !/awk/')
[ -z "$left" ] || { echo "FAIL: the host or Quillon still runs: $left"; exit 1; }
echo "scripts/run screenshot: ok"
