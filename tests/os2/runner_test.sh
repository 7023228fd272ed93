#!/bin/sh
# scripts/run os2 finds UNFLAG2.EXE in $UNFLAG_BUILD and the LX loader
# beside it, or else in the project's build/.  When either is missing it
# says which, runs nothing and gives 125; when the loader cannot start the
# program, 125 too.
# Usage: runner_test.sh BUILD-DIRECTORY (holding UNFLAG2.EXE and lx_loader)
build=$(cd "$1" && pwd) || exit 1
root=$(cd "$(dirname "$0")/../.." && pwd)
run=$root/scripts/run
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
mkdir unpacked empty broken
cp "$build/UNFLAG2.EXE" unpacked/
printf 'LX' >broken/UNFLAG2.EXE
cp "$build/lx_loader" broken/
check "the program with its loader" 6 "$usage" UNFLAG_BUILD="$build"
if [ -x "$root/build/lx_loader" ]; then
    check "the program alone, the project's loader" 6 "$usage" UNFLAG_BUILD="$work/unpacked"
fi
check "no UNFLAG2.EXE" 125 "$work/empty/UNFLAG2.EXE is not built" UNFLAG_BUILD="$work/empty"
check "a file the loader refuses" 125 "$work/broken/UNFLAG2.EXE: cannot start: " \
    UNFLAG_BUILD="$work/broken"

echo "$passed passed, $failed failed"
[ $failed -eq 0 ]
