#!/bin/sh
# tests/dos/lowmem_test.sh BUILD: runs BUILD/UNFLAG.COM in DOSBox under
# BUILD/dos/LOWMEM.COM in a memory block of a chosen size and checks the
# exact bytes on standard output (the child's standard output, the
# loader's "child status" line, then what the child wrote to standard
# error), the loader's status 0 and that no file is left behind.  One
# paragraph short of the 64 KB segment the start-up must refuse to run:
# "Abnormal program termination" on standard error, status 3, nothing on
# standard output.  With exactly 64 KB, and with all the memory there is,
# the program must run as it does on its own: banner and usage, status 6.
# Exits 0 on success, 1 on failure, 125 when a program or DOSBox is
# missing.
root=$(cd "$(dirname "$0")/../.." && pwd)
[ $# -eq 1 ] || { echo "usage: lowmem_test.sh BUILD" >&2; exit 125; }
build=$(cd "$1" && pwd) || exit 125
dir=$(mktemp -d) || exit 125
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/run" || exit 125
cd "$dir/run" || exit 125

# The program on its own, without arguments, as the cases must see it.
UNFLAG_BUILD=$build "$root/scripts/run" dos >"$dir/usage"
status=$?
[ $status -eq 125 ] && exit 125
if [ $status -ne 6 ] || [ ! -s "$dir/usage" ]; then
    echo "lowmem_test: UNFLAG.COM alone: status $status, output:" >&2
    cat "$dir/usage" >&2
    exit 1
fi
printf 'child status 0003\r\nAbnormal program termination\r\n' >"$dir/refused"
{ cat "$dir/usage"; printf 'child status 0006\r\n'; } >"$dir/ran"

failed=0
# SIZE in paragraphs (hex, "-" for all) and the file of the bytes wanted.
for case in 0FFF:refused 1000:ran -:ran; do
    size=${case%%:*}
    want=$dir/${case#*:}
    UNFLAG_BUILD=$build UNFLAG_PROGRAM=dos/LOWMEM.COM \
        "$root/scripts/run" dos "$size" 'D:\UNFLAG.COM' >"$dir/out"
    status=$?
    [ $status -eq 125 ] && exit 125
    left=$(ls -A)
    if [ $status -eq 0 ] && [ -z "$left" ] && cmp -s "$want" "$dir/out"; then
        continue
    fi
    echo "lowmem_test: size $size: status $status, files left: ${left:-none}, output:" >&2
    cat "$dir/out" >&2
    rm -rf ./* ./.[!.]* 2>/dev/null
    failed=1
done
exit $failed
