#!/bin/sh
# scripts/run os2 finds UNFLAG2.EXE in $UNFLAG_BUILD and 2ine apart from it:
# in $UNFLAG_2INE when set, else in $UNFLAG_BUILD/2ine.  When either is
# missing it says which, runs nothing and gives 125.
# Usage: runner_test.sh BUILD-DIRECTORY (holding UNFLAG2.EXE and 2ine/)
build=$(cd "$1" && pwd) || exit 1
run=$(cd "$(dirname "$0")/../.." && pwd)/scripts/run
[ -f "$build/UNFLAG2.EXE" ] || { echo "runner_test: $build/UNFLAG2.EXE is not built" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failed=0
passed=0

# check NAME STATUS TEXT VAR=VALUE...: scripts/run os2 with one argument
# (too few: the usage, status 6) under the given environment; TEXT must
# appear in what it prints, on standard error for status 125.
check() {
    name=$1 want=$2 text=$3
    shift 3
    env "$@" "$run" os2 X >out 2>err
    got=$?
    if [ "$got" -eq "$want" ] && grep -qF "$text" "$([ "$want" -eq 125 ] && echo err || echo out)"; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAIL $name: status $got (want $want)"
        head -c 300 out err
    fi
}

usage="UNFLAG2 <session_flag> <defzone> <binkoutbound> [<difftime>]"
mkdir unpacked empty
cp "$build/UNFLAG2.EXE" unpacked/
check "2ine from UNFLAG_2INE" 6 "$usage" UNFLAG_BUILD="$work/unpacked" UNFLAG_2INE="$build/2ine"
check "2ine named by UNFLAG_2INE is missing" 125 "$work/none/lx_loader" \
    UNFLAG_BUILD="$build" UNFLAG_2INE="$work/none"
check "no UNFLAG2.EXE" 125 "$work/empty/UNFLAG2.EXE is not built" \
    UNFLAG_BUILD="$work/empty" UNFLAG_2INE="$build/2ine"
ln -s "$build/2ine" unpacked/2ine
check "2ine beside the program" 6 "$usage" UNFLAG_BUILD="$work/unpacked"
mkdir native
ln -s "$build/2ine/lx_loader" native/lx_loader
check "2ine without its DOSCALLS" 125 "$work/native/libdoscalls.so" \
    UNFLAG_BUILD="$build" UNFLAG_2INE="$work/native"

echo "$passed passed, $failed failed"
[ $failed -eq 0 ]
