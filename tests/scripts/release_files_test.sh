#!/usr/bin/env bash
# What a release's files tell Windows and Notepad, checked on the built files
# (or an unpacked release):
#
#   tests/scripts/release_files_test.sh FOLDER_OF_THE_PROGRAMS README.txt
#
# - each program's PE header names the oldest Windows it runs on, 6.0
#   (Vista: GetTickCount64), as subsystem and as OS version;
# - README.txt is UTF-8 with a byte order mark, so every Notepad reads it as
#   UTF-8, and names that same Windows.
set -u
[ $# -eq 2 ] || { echo "usage: $0 FOLDER README.txt" >&2; exit 2; }
programs=$1 readme=$2
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

for exe in Quillon ridava-host ridava-dump; do
    header=$(x86_64-w64-mingw32-objdump -p "$programs/$exe.exe") || { fail "$exe.exe: no PE header"; continue; }
    for field in MajorSubsystemVersion:6 MinorSubsystemVersion:0 MajorOSystemVersion:6 MinorOSystemVersion:0; do
        got=$(echo "$header" | awk -v f="${field%%:*}" '$1 == f { print $2 }')
        [ "$got" = "${field#*:}" ] || fail "$exe.exe: $field expected, the header has ${got:-nothing}"
    done
done

[ "$(head -c 3 "$readme" | od -An -tx1 | tr -d ' ')" = efbbbf ] || fail "$readme does not start with a UTF-8 byte order mark"
python3 -c 'import sys; open(sys.argv[1], "rb").read().decode("utf-8")' "$readme" 2>/dev/null || fail "$readme is not UTF-8"
grep -q 'Windows Vista (6\.0) or later' "$readme" || fail "$readme does not name Windows Vista (6.0)"

[ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "release files: ok"
