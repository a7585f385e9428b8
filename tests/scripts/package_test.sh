#!/usr/bin/env bash
# The release: scripts/package in two copies of this tree (one in a folder
# whose path has a space, built later, from files with other time stamps)
# gives byte-identical zips; the zip holds exactly the release's files; and,
# unpacked outside the build tree, its ridava-host publishes a file and its
# Quillon shows it. Runs under the Wine session of scripts/test (WINEPREFIX,
# DISPLAY), or starts its own.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/tests/scripts/lib.sh"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# --- two builds, two folders, two times: the same bytes ---
copy() { # the tree as it stands, with its history for the commit's time
    mkdir -p "$1"
    (cd "$root" && git ls-files -z --cached --others --exclude-standard | tar -c --null -T - -f -) | tar -x -C "$1"
    cp -a "$root/.git" "$1/.git"
}
copy "$tmp/first"
copy "$tmp/second copy with space"
find "$tmp/second copy with space" -exec touch -h -d '2001-02-03 04:05:06' {} +
zip1=$(env -u SOURCE_DATE_EPOCH "$tmp/first/scripts/package" 2>"$tmp/first.log") || { cat "$tmp/first.log"; fail "first package build"; }
sleep 2
zip2=$(env -u SOURCE_DATE_EPOCH "$tmp/second copy with space/scripts/package" 2>"$tmp/second.log") ||
    { cat "$tmp/second.log"; fail "second package build"; }
echo "built: $zip1"
echo "built: $zip2"
if ! cmp -s "$zip1" "$zip2"; then
    fail "the two zips differ: $(python3 - "$zip1" "$zip2" <<'PY'
import sys, zipfile
a, b = (zipfile.ZipFile(p) for p in sys.argv[1:])
na, nb = [i.filename for i in a.infolist()], [i.filename for i in b.infolist()]
if na != nb:
    print("member lists differ:", na, "against", nb)
    sys.exit()
for x, y in zip(a.infolist(), b.infolist()):
    if (x.date_time, x.external_attr, x.compress_type) != (y.date_time, y.external_attr, y.compress_type) \
            or a.read(x) != b.read(y):
        print("first differing member:", x.filename)
        sys.exit()
print("same members and contents; the archives' own bytes differ")
PY
)"
fi
rm -rf "$tmp/first" "$tmp/second copy with space"

# --- the zip of this tree: its name, its members ---
zip=$("$root/scripts/package" 2>"$tmp/package.log") || { cat "$tmp/package.log"; fail "scripts/package"; exit 1; }
version=$(sed -n 's/^project(Quillon VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
[ "$zip" = "$root/build/dist/Quillon-$version-win64.zip" ] || fail "the zip is $zip"
members=$(python3 -c 'import sys, zipfile; print(" ".join(zipfile.ZipFile(sys.argv[1]).namelist()))' "$zip")
expected="Quillon-$version/ Quillon-$version/LICENSE.txt Quillon-$version/Quillon.exe Quillon-$version/README.txt Quillon-$version/ridava-dump.exe Quillon-$version/ridava-host.exe"
[ "$members" = "$expected" ] || fail "members: $members; expected: $expected"

# --- unpacked outside the build tree, it runs ---
unpacked=$tmp/unpacked
python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' "$zip" "$unpacked"
release=$unpacked/Quillon-$version
for text in README.txt LICENSE.txt; do
    python3 -c 'import sys; b = open(sys.argv[1], "rb").read(); sys.exit(not b.endswith(b"\r\n") or b.count(b"\n") != b.count(b"\r\n"))' \
        "$release/$text" || fail "$text does not end every line in CR LF"
done
grep -q "Shift_JIS" "$release/README.txt" || fail "README.txt does not say that values must be Shift_JIS"
[ "$(tr -d '\r' <"$release/LICENSE.txt")" = "$(cat "$root/LICENSE")" ] || fail "LICENSE.txt is not LICENSE"
for exe in Quillon ridava-host ridava-dump; do
    x86_64-w64-mingw32-nm "$release/$exe.exe" 2>&1 | grep -q "no symbols" || fail "$exe.exe carries symbols"
    strings -a "$release/$exe.exe" | grep -qF "$root" && fail "$exe.exe holds the build path $root"
done

export WINEPREFIX=${WINEPREFIX:-$root/build/windows/wineprefix}
printf 'fruit.apple\tred\nveg.leek\tgreen\n' >"$tmp/block.txt"
start_host "$release/ridava-host.exe" --text "$tmp/block.txt" || fail "the unpacked host did not publish: $(cat "$tmp/host.out")"
"$root/scripts/wine-run" "$release/Quillon.exe" 7>&- &
viewer=$!
shown=$("$root/scripts/wine-run" "$root/build/windows/wait-for-block.exe" 60 --print-pane --close 7>&- | tr -d '\r')
expected_pane=$'Quillon shows: Total 37 byte(s) / 33 byte(s) in use.\napple: red\nid: fruit\n\nid: veg\nleek: green'
[ "$shown" = "$expected_pane" ] || fail "the unpacked Quillon shows: $shown"
# The host's input ends first: outside a test session each wine-run waits
# for the prefix's server, which a running host would keep up.
exec 7>&-
wait "$host_pid" || fail "the unpacked host did not end with 0: $(cat "$tmp/host.out")"
wait "$viewer" || fail "the unpacked Quillon did not end with 0"

# --- the stripped programs keep their version resources ---
QUILLON_PROGRAMS_DIR="Z:${release//\//\\}" "$root/scripts/wine-run" "$root/build/windows/version_win_tests.exe" >"$tmp/version.log" 2>&1 ||
    { cat "$tmp/version.log"; fail "version resources of the unpacked programs"; }

[ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "release: ok ($zip)"
