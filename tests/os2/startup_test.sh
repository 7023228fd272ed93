#!/bin/sh
# The start-up limits of unflag2: an argument text of 32 KB fits and one
# character more does not; a program path of 259 characters fits the
# 260-byte buffer and one of 260 does not.  Each failure is its message on
# standard error, nothing on standard output, status 1.
# Usage: startup_test.sh PATH-OF-unflag2
prog=$1
[ -x "$prog" ] || { echo "startup_test: $prog is not built" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failed=0
passed=0

# check NAME STATUS STDERR-TEXT COMMAND...: the status and the exact bytes
# of standard error; standard output must be empty on a failure.
check() {
    name=$1 want=$2 text=$3
    shift 3
    "$@" >out 2>err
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

# One argument: the usage, status 6.
check "32 KB of argument text" 6 "" "$prog" "$(xs 32768)"
check "32 KB and one more" 1 "\r\nNo space for copy of command line\r\n" "$prog" "$(xs 32769)"
# The runner's joining counts: two words of 16 KB and the space between.
check "joined words over 32 KB" 1 "\r\nNo space for copy of command line\r\n" \
    "$prog" "$(xs 16384)" "$(xs 16384)"

# A copy of the program at a full path of exactly n characters: directories
# of 100 characters, then a file name that makes up the rest.
copy_at() {
    dir=$(pwd -P)/p$1
    while [ $(($1 - ${#dir} - 1)) -gt 200 ]; do
        dir=$dir/$(xs 100)
    done
    mkdir -p "$dir"
    name=$(xs $(($1 - ${#dir} - 1)))
    cp "$prog" "$dir/$name"
    echo "$dir/$name"
}

p259=$(copy_at 259)
p260=$(copy_at 260)
[ ${#p259} -eq 259 ] && [ ${#p260} -eq 260 ] || { echo "FAIL path set-up: ${#p259} ${#p260}"; failed=$((failed + 1)); }
check "program path of 259 characters" 6 "" "$p259"
check "program path of 260 characters" 1 "\r\nNo space for command line argument\r\n" "$p260"

echo "$passed passed, $failed failed"
[ $failed -eq 0 ]
