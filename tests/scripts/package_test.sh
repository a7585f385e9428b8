#!/usr/bin/env bash
# The release: scripts/package in two copies of this tree (one in a folder
# whose path has a space, built later, from files with other time stamps)
# gives byte-identical zips; the zip holds exactly the release's files; and,
# unpacked outside the build tree, its ridava-host publishes a file and its
# Quillon shows it; no program holds the folder it was built in. A tree
# without .git, given SOURCE_DATE_EPOCH, gives the same zip; a .git that git
# refuses ends it with 4; a tree with changes is refused, and with
# --allow-dirty gives a release marked -dirty; a failed build ends it with 1.
# Runs under the Wine session of scripts/test (WINEPREFIX, DISPLAY), or
# starts its own.
#
# The copies are of the tree as it stands, committed in a repository of
# their own, so the test gives the same answer whether or not this tree has
# changes of its own.
set -eu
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
session_join || { echo "FAIL: no Wine session: Xvfb or scripts/wine-prefix failed"; exit 1; }
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# --- two builds, two folders, two times: the same bytes ---
# The tree as it stands (tracked files as they are now, and untracked ones
# that are not ignored), committed at the time of this tree's commit.
first=$tmp/first
second="$tmp/second copy with space"
mkdir -p "$first"
(
    set -o pipefail
    (cd "$root" && git ls-files -z --cached --others --exclude-standard |
        while IFS= read -r -d '' f; do [ ! -e "$f" ] || printf '%s\0' "$f"; done | tar -c --null -T - -f -) |
        tar -x -C "$first"
) || { echo "FAIL: the tree could not be copied to $first"; exit 1; }
commit_time=$(git -C "$root" log -1 --format=%cI)
(
    cd "$first"
    git init -q
    git add -A
    GIT_AUTHOR_DATE=$commit_time GIT_COMMITTER_DATE=$commit_time \
        git -c user.name=package-test -c user.email=package-test@localhost commit -q -m "the tree under test"
)
cp -a "$first" "$second"
find "$second" -exec touch -h -d '2001-02-03 04:05:06' {} +
zip1=$(env -u SOURCE_DATE_EPOCH "$first/scripts/package" 2>"$tmp/first.log") || { cat "$tmp/first.log"; fail "first package build"; }
# Another second on the clock for the second build: a time stamp taken
# from the clock would then differ. Nothing to poll for.
sleep 2
zip2=$(env -u SOURCE_DATE_EPOCH "$second/scripts/package" 2>"$tmp/second.log") ||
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
rm -rf "$second"

# --- the zip: its name, its members ---
zip=$zip1
[ -f "$zip" ] || { fail "no zip"; exit 1; }
version=$(sed -n 's/^project(Quillon VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
[ "$zip" = "$first/build/dist/Quillon-$version-win64.zip" ] || fail "the zip is $zip"
members() {
    python3 -c 'import sys, zipfile; print(" ".join(zipfile.ZipFile(sys.argv[1]).namelist()))' "$1"
}
expected_members() { # the release's folder
    echo "$1/ $1/LICENSE.txt $1/Quillon.exe $1/README.txt $1/ridava-dump.exe $1/ridava-host.exe"
}
[ "$(members "$zip")" = "$(expected_members "Quillon-$version")" ] || fail "members: $(members "$zip")"

# --- unpacked outside the build tree, it runs ---
unpacked=$tmp/unpacked
python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' "$zip" "$unpacked"
release=$unpacked/Quillon-$version
for text in README.txt LICENSE.txt; do
    python3 -c 'import sys; b = open(sys.argv[1], "rb").read(); sys.exit(not b.endswith(b"\r\n") or b.count(b"\n") != b.count(b"\r\n"))' \
        "$release/$text" || fail "$text does not end every line in CR LF"
done
grep -q "Shift_JIS" "$release/README.txt" || fail "README.txt does not say that values must be Shift_JIS"
"$root/tests/scripts/release_files_test.sh" "$release" "$release/README.txt" || fail "the release's headers or README.txt"
[ "$(tr -d '\r' <"$release/LICENSE.txt")" = "$(cat "$root/LICENSE")" ] || fail "LICENSE.txt is not LICENSE"
# The release was built in $first: no program may hold that path (nor this
# checkout's).
for exe in Quillon ridava-host ridava-dump; do
    x86_64-w64-mingw32-nm "$release/$exe.exe" 2>&1 | grep -q "no symbols" || fail "$exe.exe carries symbols"
    held=$(strings -a "$release/$exe.exe" | grep -F -e "$first" -e "$root") && fail "$exe.exe holds the build path: $held"
done

printf 'fruit.apple\tred\nveg.leek\tgreen\n' >"$tmp/block.txt"
start_host "$release/ridava-host.exe" --text "$tmp/block.txt" || fail "the unpacked host did not publish: $(cat "$tmp/host.out")"
"$root/scripts/wine-run" "$release/Quillon.exe" 7>&- &
viewer=$!
# Runs a Windows program and prints its output without CRs; its exit code is
# the function's.
run_program() {
    local status=0
    "$root/scripts/wine-run" "$@" >"$tmp/program.out" 7>&- || status=$?
    tr -d '\r' <"$tmp/program.out"
    return "$status"
}
shown=$(run_program "$root/build/windows/wait-for-block.exe" 60 --print-pane --close) || fail "wait-for-block exited with $?"
expected_pane=$'Quillon shows: Total 37 byte(s) / 33 byte(s) in use.\napple: red\nid: fruit\n\nid: veg\nleek: green'
[ "$shown" = "$expected_pane" ] || fail "the unpacked Quillon shows: $shown"
# Its ridava-dump gives scripts the same block: the table as JSON, one value,
# and its own version.
json=$(run_program "$release/ridava-dump.exe" --json) || fail "the unpacked ridava-dump --json exited with $?"
[ "$json" = '{"total":37,"in_use":33,"groups":{"fruit":{"apple":"red","id":"fruit"},"veg":{"id":"veg","leek":"green"}}}' ] ||
    fail "the unpacked ridava-dump --json printed: $json"
value=$(run_program "$release/ridava-dump.exe" --get veg.leek fruit.id) || fail "the unpacked ridava-dump --get exited with $?"
[ "$value" = $'green\nfruit' ] || fail "the unpacked ridava-dump --get printed: $value"
dump_version=$(run_program "$release/ridava-dump.exe" --version) || fail "the unpacked ridava-dump --version exited with $?"
[ "$dump_version" = "ridava-dump $version" ] || fail "the unpacked ridava-dump --version printed: $dump_version"
# The host's input ends first: outside a test session each wine-run waits
# for the prefix's server, which a running host would keep up.
exec 7>&-
ended_within 60 "$host_pid" || fail "the unpacked host did not end with 0 in time: $(cat "$tmp/host.out")"
ended_within 60 "$viewer" || fail "the unpacked Quillon did not end with 0 in time"

# --- the stripped programs keep their version resources ---
QUILLON_PROGRAMS_DIR="Z:${release//\//\\}" "$root/scripts/wine-run" "$root/build/windows/version_win_tests.exe" >"$tmp/version.log" 2>&1 ||
    { cat "$tmp/version.log"; fail "version resources of the unpacked programs"; }

# --- a tree without .git, given SOURCE_DATE_EPOCH: the same release ---
cp "$zip" "$tmp/from-the-checkout.zip"
mv "$first/.git" "$tmp/git-aside"
no_git_zip=$(SOURCE_DATE_EPOCH=$(git -C "$tmp/git-aside" log -1 --format=%ct) "$first/scripts/package" 2>"$tmp/no-git.log") ||
    { cat "$tmp/no-git.log"; fail "scripts/package in a tree without .git"; }
mv "$tmp/git-aside" "$first/.git"
cmp -s "$no_git_zip" "$tmp/from-the-checkout.zip" || fail "a tree without .git gives another zip: $no_git_zip"

# --- a tree with changes: refused, or built marked -dirty ---
echo "a change" >>"$first/README.md"
echo "not yet added" >"$first/stray.txt"
# A .git that git refuses (as for "dubious ownership") is an error, even
# with SOURCE_DATE_EPOCH: never a tree taken for clean.
mkdir "$tmp/refusing-git"
printf '#!/bin/sh\necho "fatal: detected dubious ownership in repository (a stand-in)" >&2\nexit 128\n' >"$tmp/refusing-git/git"
chmod +x "$tmp/refusing-git/git"
status=0
SOURCE_DATE_EPOCH=1 PATH=$tmp/refusing-git:$PATH "$first/scripts/package" >"$tmp/refused.out" 2>"$tmp/refused.log" || status=$?
[ "$status" -eq 4 ] || fail "a .git that git refuses: exit code $status, expected 4: $(cat "$tmp/refused.log")"
grep -q "git cannot read the checkout .*dubious ownership" "$tmp/refused.log" ||
    fail "a .git that git refuses: no reason given: $(cat "$tmp/refused.log")"
[ ! -s "$tmp/refused.out" ] || fail "a .git that git refuses: a zip was printed: $(cat "$tmp/refused.out")"
status=0
"$first/scripts/package" >"$tmp/dirty.out" 2>"$tmp/dirty.log" || status=$?
[ "$status" -eq 3 ] || fail "a dirty tree: exit code $status, expected 3: $(cat "$tmp/dirty.log")"
for changed in README.md stray.txt; do
    grep -q "^ .* $changed\$" "$tmp/dirty.log" || fail "the refusal does not name $changed: $(cat "$tmp/dirty.log")"
done
[ ! -s "$tmp/dirty.out" ] || fail "the refusal printed a zip: $(cat "$tmp/dirty.out")"
dirty_zip=$("$first/scripts/package" --allow-dirty 2>"$tmp/dirty.log") ||
    { cat "$tmp/dirty.log"; fail "scripts/package --allow-dirty"; exit 1; }
[ "$dirty_zip" = "$first/build/dist/Quillon-$version-dirty-win64.zip" ] || fail "the dirty zip is $dirty_zip"
[ "$(members "$dirty_zip")" = "$(expected_members "Quillon-$version-dirty")" ] ||
    fail "members of the dirty zip: $(members "$dirty_zip")"
[ ! -e "$first/build/windows" ] || fail "scripts/package made build/windows"
# A build that fails (make's own code is 2) ends it with 1, as its header says.
mkdir "$tmp/failing-build"
printf '#!/bin/sh\n[ "$1" != --build ] || { echo "make: *** [all] Error 2 (a stand-in)" >&2; exit 2; }\nexec %q "$@"\n' \
    "$(command -v cmake)" >"$tmp/failing-build/cmake"
chmod +x "$tmp/failing-build/cmake"
status=0
PATH=$tmp/failing-build:$PATH "$first/scripts/package" --allow-dirty >"$tmp/failed.out" 2>"$tmp/failed.log" || status=$?
[ "$status" -eq 1 ] || fail "a failed build: exit code $status, expected 1: $(cat "$tmp/failed.log")"
grep -q "scripts/package: the build failed" "$tmp/failed.log" || fail "a failed build: no message: $(cat "$tmp/failed.log")"
[ ! -s "$tmp/failed.out" ] || fail "a failed build printed a zip: $(cat "$tmp/failed.out")"
python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' "$dirty_zip" "$tmp/dirty"
dirty_release=$tmp/dirty/Quillon-$version-dirty
tr -d '\r' <"$dirty_release/README.txt" | head -n 1 | grep -qx $'\xef\xbb\xbfQuillon '"$version-dirty" ||
    fail "the dirty README.txt is headed: $(head -n 1 "$dirty_release/README.txt")"
# The version test, built where the release was built, expects -dirty and
# finds it; the one that the tests build (build/windows) refuses it.
cmake --build "$first/build/package" --target version_win_tests >"$tmp/version-build.log" 2>&1 ||
    { cat "$tmp/version-build.log"; fail "building the dirty tree's version test"; }
QUILLON_PROGRAMS_DIR="Z:${dirty_release//\//\\}" "$root/scripts/wine-run" "$first/build/package/version_win_tests.exe" \
    >"$tmp/version.log" 2>&1 || { cat "$tmp/version.log"; fail "version resources of the dirty release"; }
QUILLON_PROGRAMS_DIR="Z:${dirty_release//\//\\}" "$root/scripts/wine-run" "$root/build/windows/version_win_tests.exe" \
    >"$tmp/version.log" 2>&1 && fail "the clean tree's version test accepts the dirty release"
grep -q 'FileVersion' "$tmp/version.log" || fail "the clean tree's version test failed otherwise: $(cat "$tmp/version.log")"

[ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "release: ok ($zip)"
