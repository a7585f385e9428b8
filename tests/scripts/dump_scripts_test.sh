#!/usr/bin/env bash
# ridava-dump's output for scripts, through the real exe under Wine:
# - --json, --json --status, --get --json and the first line of
#   --watch --json --changes, in Shift_JIS and in UTF-8 blocks, read back by
#   Python's json and by jq (tests/scripts/dump_json_check.py);
# - on a console (a pty is one under Wine), text shows as Unicode whatever
#   the code page: Shift_JIS values arrive as UTF-8 through the pty, through
#   the console (its escapes), with ridava-dump's exit code 0.
# Runs in the Wine session of scripts/test, or makes one of its own.
set -u
set -m # each watch gets a process group of its own, as a terminal's job does
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/tests/scripts/lib.sh"
tmp=$(mktemp -d)
export WINEPREFIX=${WINEPREFIX:-$root/build/windows/wineprefix}
cleanup() {
    exec 7>&- 2>/dev/null
    session_leave
    rm -rf "$tmp"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}
session_join || fail "no Wine session: Xvfb or scripts/wine-prefix failed"
dump() {
    "$root/scripts/wine-run" "$root/build/windows/ridava-dump.exe" "$@" 7>&-
}
jq=$(command -v jq) || fail "jq is not installed (scripts/setup installs it)"

for code_page in 932 65001; do
    python3 "$root/tests/scripts/dump_json_check.py" block "$code_page" "$tmp/block.bin" ||
        fail "the block for code page $code_page was not written"
    start_host "$root/build/windows/ridava-host.exe" "$tmp/block.bin" ||
        fail "the host did not publish: $(cat "$tmp/host.out")"
    out=$tmp/$code_page
    mkdir "$out"
    cp=(--codepage "$code_page")
    dump --json "${cp[@]}" >"$out/table.json" 2>"$out/table.err" || fail "--json: $(cat "$out/table.err")"
    dump --json --status "${cp[@]}" >"$out/status.json" 2>/dev/null || fail "--json --status"
    dump "${cp[@]}" --get g.ctl g.quote g.soh --json >"$out/get.json" 2>/dev/null || fail "--get --json"
    # The note about replaced bytes, once.
    [ "$(grep -c 'each written as U+FFFD' "$out/table.err")" -eq 1 ] || fail "note: $(cat "$out/table.err")"

    dump --watch 0.05 --json --changes "${cp[@]}" >"$out/watch.jsonl" 2>/dev/null &
    watch=$!
    wait_until 10 grep -q $'\r$' "$out/watch.jsonl" || fail "the watch printed no line: $(cat "$out/watch.jsonl")"
    kill -INT -- -"$watch"
    ended_within 30 "$watch" || fail "the watch ended with $?"

    python3 "$root/tests/scripts/dump_json_check.py" check "$code_page" "$out" "$jq" || fail "code page $code_page"
    exec 7>&-
    ended_within 30 "$host_pid" || fail "the host did not end with 0: $(cat "$tmp/host.out")"
done

# A console: script(1) gives the program a pty, which Wine makes its
# console; what the console shows arrives as UTF-8 between the console's
# cursor escapes, with doubled CRs. Text the program writes to it as UTF-16
# shows right; bytes it wrote as to a pipe would be read in the console's
# code page (UTF-8 as 437: mojibake). The escapes show that the output went
# through the console: without one, UTF-8 output (--json, --utf8) would
# reach the pty unchanged and look right anyway.
printf 'g.k\x01\x83\x5c\x96\xbc\r\n' >"$tmp/sjis.bin"
start_host "$root/build/windows/ridava-host.exe" "$tmp/sjis.bin" || fail "the host did not publish"
for mode in "--get g.k" "" "--raw" "--json" "--get g.k --json" "--get g.k --utf8"; do
    status=0
    # shellcheck disable=SC2046,SC2086 # the mode's arguments split as given
    script -qec "$(printf '%q ' "$root/scripts/wine-run" "$root/build/windows/ridava-dump.exe" $mode)" /dev/null \
        >"$tmp/console.out" 7>&- || status=$?
    shown=$(sed -e 's/\x1b\[[0-9;?]*[a-zA-Z]//g' "$tmp/console.out" | tr -d '\r')
    [ "$status" -eq 0 ] || fail "ridava-dump $mode on a console exited with $status: $shown"
    grep -q $'\x1b\\[' "$tmp/console.out" || fail "ridava-dump $mode did not write through a console: $shown"
    case $shown in
    *"ソ名"*) ;;
    *) fail "ridava-dump $mode on a console showed: $shown" ;;
    esac
done
exec 7>&-
ended_within 30 "$host_pid" || fail "the host did not end with 0"
echo "ridava-dump for scripts: ok"
