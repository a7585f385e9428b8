#!/usr/bin/env bash
# ridava-dump's output for scripts, through the real exe under Wine:
# - --json, --json --status, --get --json and the first line of
#   --watch --json --changes, in Shift_JIS and in UTF-8 blocks, read back by
#   Python's json and by jq (tests/scripts/dump_json_check.py);
# - on a console (a pty is one under Wine), text shows as Unicode whatever
#   the code page: Shift_JIS values arrive as UTF-8 through the pty.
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
    python3 "$root/tests/scripts/dump_json_check.py" block "$code_page" "$tmp/block.bin"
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
# console; the UTF-16 it writes arrives as UTF-8 with cursor escapes and
# doubled CRs, stripped here.
printf 'g.k\x01\x83\x5c\x96\xbc\r\n' >"$tmp/sjis.bin"
start_host "$root/build/windows/ridava-host.exe" "$tmp/sjis.bin" || fail "the host did not publish"
on_console() {
    script -qc "$(printf '%q ' "$root/scripts/wine-run" "$root/build/windows/ridava-dump.exe" "$@")" /dev/null 7>&- |
        sed -e 's/\x1b\[[0-9;?]*[a-zA-Z]//g' | tr -d '\r'
}
for mode in "--get g.k" "" "--raw" "--json" "--get g.k --json" "--get g.k --utf8"; do
    # shellcheck disable=SC2086
    shown=$(on_console $mode)
    case $shown in
    *"ソ名"*) ;;
    *) fail "ridava-dump $mode on a console showed: $shown" ;;
    esac
done
exec 7>&-
ended_within 30 "$host_pid" || fail "the host did not end with 0"
echo "ridava-dump for scripts: ok"
