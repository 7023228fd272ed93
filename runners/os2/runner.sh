# What the two OS/2 runners (run, run-unflag2) share; sourced, not run.

# fail TEXT: the one line of a step of ours that failed, status 125.
fail() {
    echo "run $target: $*" >&2
    exit 125
}

# runner_start TARGET PROGRAM BUILD: sets target, root, build (the
# folder of $UNFLAG_BUILD, or the project's build/) and program (the file
# to run: $UNFLAG_PROGRAM or PROGRAM in it, built when it is the project's
# own and missing), and passes $UNFLAG_TRACE on to the DOSCALLS.
runner_start() {
    target=$1
    root=$(cd "$(dirname "$0")/../.." && pwd) || fail "cannot find the project's folder"
    . "$root/runners/build.sh"
    build=${UNFLAG_BUILD:-$root/build}
    up=$(cd "$(dirname "$build")" 2>/dev/null && pwd) || fail "no folder $(dirname "$build")"
    build=$up/$(basename "$build")
    name=${UNFLAG_PROGRAM:-$2}
    case $name in
    /*|'') fail "UNFLAG_PROGRAM must name a file in $build, not '$name'" ;;
    esac
    program=$build/$name
    if [ ! -f "$program" ]; then
        [ -z "${UNFLAG_PROGRAM:-}" ] && [ "$build" = "$root/build" ] && built "$3" ||
            fail "$program is not built (cmake --build $build)"
    fi
    if [ -n "${UNFLAG_TRACE:-}" ]; then
        case $UNFLAG_TRACE in
        /*) ;;
        *) fail "cannot write the trace: UNFLAG_TRACE is not an absolute path: $UNFLAG_TRACE" ;;
        esac
        OS2LINUX_TRACE=$UNFLAG_TRACE
        export OS2LINUX_TRACE
    fi
}
