#!/bin/sh
# The start-up limits of the OS/2 program, run both ways: as unflag2 and as
# UNFLAG2.EXE on the LX loader.  An argument text of 32 KB fits and one
# character more does not; a program path of 259 characters (D:\..., the
# program placed that deep inside a drive given) fits the 260-byte buffer
# and one of 260 does not.  Each failure is its message on standard error,
# nothing on standard output, status 1.  The same file on C:, the Linux
# root, gets a drive of its own for its folder and starts as from any.
# Usage: startup_test.sh BUILD-DIRECTORY (holding unflag2, UNFLAG2.EXE and
# lx_loader)
build=$(cd "$1" && pwd) || exit 1
for f in unflag2 UNFLAG2.EXE lx_loader; do
    [ -f "$build/$f" ] || { echo "startup_test: $build/$f is not built" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failed=0
passed=0

# start FILE ARG...: runs the program file FILE, unflag2 or an LX.
start() {
    case $1 in
    *.EXE|*.exe) "$build/lx_loader" "$@" ;;
    *) "$@" ;;
    esac
}

# check NAME STATUS STDERR-TEXT FILE ARG...: the status and the exact bytes
# of standard error; standard output must be empty on a failure.
check() {
    name=$1 want=$2 text=$3
    shift 3
    start "$@" >out 2>err
    got=$?
    printf "$text" >want_err
    ok=1
    [ "$got" -eq "$want" ] || ok=0
    cmp -s err want_err || ok=0
    [ "$want" -ne 1 ] || [ ! -s out ] || ok=0
    if [ $ok -eq 1 ]; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAIL $name: status $got (want $want), stderr:"
        od -c err | head -5
    fi
}

# n copies of x.
xs() {
    head -c "$1" /dev/zero | tr '\0' x
}

# A copy of the program file at a path that is n characters long as OS/2
# names it on drive D:, the folder $drive: D: and the path below it,
# directories of 100 characters, then a file name that makes up the rest,
# ending in the file's own extension.
drive=$(pwd -P)/d
copy_at() {
    n=$(($2 - 2))
    dir=/p$2$3
    while [ $((n - ${#dir} - 1)) -gt 200 ]; do
        dir=$dir/$(xs 100)
    done
    mkdir -p "$drive$dir"
    ext=${1##*/}
    ext=$(echo "$ext" | sed -n 's/.*\(\.[A-Z]*\)$/\1/p')
    name=$(xs $((n - ${#dir} - 1 - ${#ext})))$ext
    cp "$1" "$drive$dir/$name"
    echo "$dir/$name"
}

for prog in "$build/unflag2" "$build/UNFLAG2.EXE"; do
    # One argument: the usage, status 6.
    check "32 KB of argument text" 6 "" "$prog" "$(xs 32768)"
    check "32 KB and one more" 1 "\r\nNo space for copy of command line\r\n" "$prog" "$(xs 32769)"
    # The runner's joining counts: two words of 16 KB and the space between.
    check "joined words over 32 KB" 1 "\r\nNo space for copy of command line\r\n" \
        "$prog" "$(xs 16384)" "$(xs 16384)"

    p259=$(copy_at "$prog" 259 "${prog##*/}")
    p260=$(copy_at "$prog" 260 "${prog##*/}")
    [ ${#p259} -eq 257 ] && [ ${#p260} -eq 258 ] || { echo "FAIL path set-up: ${#p259} ${#p260}"; failed=$((failed + 1)); }
    export OS2LINUX_DRIVE_D="$drive"
    check "program path of 259 characters" 6 "" "$drive$p259"
    check "program path of 260 characters" 1 "\r\nNo space for command line argument\r\n" "$drive$p260"
    unset OS2LINUX_DRIVE_D
    check "program 260 deep on C:" 6 "" "$drive$p260"
done

echo "$passed passed, $failed failed"
[ $failed -eq 0 ]
