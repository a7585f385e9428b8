#!/usr/bin/env bash
# scripts/lib/wine.sh's waits and its Xvfb start, where they can go wrong:
# - under a locale whose decimal mark is a comma (de_DE.UTF-8, made with
#   localedef when the system lacks it), wait_until still waits its whole
#   deadline and stop_process still gives its grace period;
# - a shell ended while xvfb_start waits for Xvfb's display leaves no file
#   behind.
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

# --- a comma for a decimal mark ---
problem=$(comma_locale_ready) || { echo "FAIL: $problem"; exit 1; }

# Each case runs in a bash of that locale with wine.sh sourced, and $0 the
# test's temporary folder.
in_comma_locale() {
    LC_ALL=$comma_locale bash -c '. "$2/scripts/lib/wine.sh"; eval "$1"' "$tmp" "$1" "$root"
}

# wait_until: a condition that never holds is tried for the whole deadline.
tenths=$(in_comma_locale 'start=$(now_microseconds)
    wait_until 2 false && echo "held"
    echo $((($(now_microseconds) - start) / 100000))')
[ "$tenths" -ge 19 ] 2>/dev/null || fail "wait_until 2 false gave up after $tenths tenths of a second"

# stop_process: a process that takes a second to end on SIGTERM ends by its
# own hand, within the grace period, and is not killed.
cat >"$tmp/slow-to-end.sh" <<'SH'
trap 'sleep 1; echo graceful >"$1"; exit 0' TERM
echo >"$1.ready"
while :; do sleep 0.1; done
SH
in_comma_locale 'bash "$0/slow-to-end.sh" "$0/ended" &
    child=$!
    wait_until 5 test -e "$0/ended.ready"
    stop_process $child 5'
[ "$(cat "$tmp/ended" 2>/dev/null)" = graceful ] || fail "stop_process killed a process within its grace period"

# --- ended while Xvfb starts: nothing left in TMPDIR ---
mkdir -p "$tmp/fake" "$tmp/tmpdir"
printf '#!/bin/sh\nexec sleep 60\n' >"$tmp/fake/Xvfb" # never gives a display
chmod +x "$tmp/fake/Xvfb"
TMPDIR=$tmp/tmpdir PATH=$tmp/fake:$PATH bash -c '. "$1/scripts/lib/wine.sh"
    trap "xvfb_stop; exit 143" TERM
    xvfb_start "$2/xvfb.log"' _ "$root" "$tmp" &
shell=$!
wait_until 10 eval 'pgrep -f -P "$shell" "sleep 60" >/dev/null' ||
    fail "the stand-in Xvfb did not start"
kill -TERM "$shell"
status=0
wait "$shell" || status=$?
[ "$status" -eq 143 ] || fail "the shell ended during xvfb_start with $status, expected 143"
[ -z "$(ls -A "$tmp/tmpdir")" ] || fail "a shell ended during xvfb_start left: $(ls -A "$tmp/tmpdir")"

[ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "scripts/lib/wine.sh: ok"
