#!/bin/sh
# tests/dos/crit_test.sh BUILD: runs BUILD/dos/CRITTEST.COM in DOSBox and
# checks that the critical-error entry passed every case: that exact line
# on standard output, status 0.  Exits 0 on success, 1 on failure, 125
# when the program or DOSBox is missing.
root=$(cd "$(dirname "$0")/../.." && pwd)
[ $# -eq 1 ] || { echo "usage: crit_test.sh BUILD" >&2; exit 125; }
build=$(cd "$1" && pwd) || exit 125
dir=$(mktemp -d) || exit 125
trap 'rm -rf "$dir"' EXIT
out=$dir/out
cd "$dir" || exit 125
UNFLAG_BUILD=$build UNFLAG_PROGRAM=dos/CRITTEST.COM "$root/scripts/run" dos >"$out"
status=$?
[ $status -eq 125 ] && exit 125
if [ $status -eq 0 ] && printf 'critical-error entry: failures 0000\r\n' | cmp -s - "$out"; then
    exit 0
fi
echo "crit_test: status $status, output:" >&2
cat "$out" >&2
exit 1
