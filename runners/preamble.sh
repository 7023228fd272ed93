# What every runner checks before it runs a program, written once; sourced,
# not run, as the first thing each runner does (runners/dos/run,
# runners/os2/run and run-unflag2, runners/windows/run):
#
#     . "$(dirname "$0")/../preamble.sh"
#     runner_start TARGET
#
# after which $target, $root (the project's folder), $build (the folder of
# the programs: $UNFLAG_BUILD, or the project's build/) and the fields of
# TARGET's row of targets/targets.txt (target_program, target_builds, ...:
# targets/targets.sh) are set, and a signal before the program runs ends
# the run with 125 and one line.
#
# The variables, one name each; an older name is still taken by the runner
# it belonged to, when the new one is not set:
#   UNFLAG_BUILD        the folder of the programs
#   UNFLAG_PROGRAM      a file in it to run instead of the runner's program
#   UNFLAG_TRACE        the file that gets the calls the program made
#   UNFLAG_TIMEOUT      seconds the whole run may take (dos: UNFLAG_DOS_TIMEOUT,
#                       windows: UNFLAG_WINE_TIMEOUT)
#   UNFLAG_BATCH        a sysop's batch or command file to run instead (dos:
#                       UNFLAG_DOS_BATCH, windows: UNFLAG_WINDOWS_CMD)
#   UNFLAG_WINDOWS_PREFIX, UNFLAG_WINDOWS_IN_PLACE
#                       the Windows runner's own (UNFLAG_WINEPREFIX,
#                       UNFLAG_WINE_DIRECT)
#   UNFLAG_DOS_SET, UNFLAG_DOS_LOADFIX, UNFLAG_DOS_CRITICAL
#                       the DOS runner's own (runners/dos/README)
# Every runner takes UNFLAG_PROGRAM, UNFLAG_TRACE and UNFLAG_BUILD by the
# same rules and refuses them with the same line (runner_program,
# runner_trace, runner_start below).

# fail TEXT: the one line of a step of the runner's own that failed, and
# status 125.
fail() {
    printf 'run %s: %s\n' "$target" "$*" >&2
    exit 125
}

# runner_start TARGET: the start of every runner (above).
runner_start() {
    target=$1
    root=$(cd "$(dirname "$0")/../.." && pwd) || fail "cannot find the project's folder"
    . "$root/targets/targets.sh"
    target_row "$target"
    case $? in
    0) ;;
    1) fail "targets/targets.txt has no row $target" ;;
    *) fail "cannot read the table of targets, $root/targets/targets.txt" ;;
    esac
    trap 'fail "stopped by a signal before the program ran"' HUP INT TERM
    absolute "${UNFLAG_BUILD:-$root/build}"
    build=$_path
}

# absolute PATH: sets $_path, PATH with its folder as an absolute path
# (PATH itself need not exist), whatever bytes its names hold: a line
# break at a name's end stays.
absolute() {
    _path=${1%"${1##*[!/]}"}            # without a / at its end
    case $_path in
    '') _path=/ ; return ;;
    */*) _dir=${_path%/*} _base=${_path##*/} ;;
    *) _dir=. _base=$_path ;;
    esac
    _up=$(cd "${_dir:-/}" 2>/dev/null && pwd && echo .) || fail "no folder ${_dir:-/}"
    _up=${_up%?.}
    case $_base in
    .|..) _path=$(cd "$_up/$_base" 2>/dev/null && pwd && echo .) ||
              fail "no folder $_up/$_base"
          _path=${_path%?.} ;;
    *) _path=${_up%/}/$_base ;;
    esac
}

# setting NAME: the value of the variable NAME, or else of its older name
# for this target; nothing when neither is set.
setting() {
    case $target:$1 in
    dos:UNFLAG_TIMEOUT) set -- "$1" UNFLAG_DOS_TIMEOUT ;;
    windows:UNFLAG_TIMEOUT) set -- "$1" UNFLAG_WINE_TIMEOUT ;;
    dos:UNFLAG_BATCH) set -- "$1" UNFLAG_DOS_BATCH ;;
    windows:UNFLAG_BATCH) set -- "$1" UNFLAG_WINDOWS_CMD ;;
    windows:UNFLAG_WINDOWS_PREFIX) set -- "$1" UNFLAG_WINEPREFIX ;;
    windows:UNFLAG_WINDOWS_IN_PLACE) set -- "$1" UNFLAG_WINE_DIRECT ;;
    esac
    # Only the names above and the caller's own come here, never a value.
    for _name in "$@"; do
        eval "_value=\${$_name-}"
        if [ -n "$_value" ]; then
            printf '%s' "$_value"
            return
        fi
    done
}

# own_build FOLDER: whether FOLDER (which need not exist yet) is the
# project's own build/.
own_build() {
    [ "$(cd "$(dirname "$1")" 2>/dev/null && pwd)/$(basename "$1")" = "$root/build" ]
}

# built BUILD...: makes those builds of the project (CMake targets) in the
# project's own build/, configured first if need be; its output is not
# the runner's to show, only whether it worked.  Runs started together
# take turns under a lock, so that one configures and builds and the
# others find it done.
built() {
    command -v cmake >/dev/null 2>&1 || return 1
    command -v flock >/dev/null 2>&1 || return 1
    mkdir -p "$root/build" || return 1
    (
        flock 9 || exit 1
        if [ ! -f "$root/build/CMakeCache.txt" ]; then
            cmake -S "$root" -B "$root/build" >/dev/null 2>&1 || exit 1
        fi
        cmake --build "$root/build" -j"$(nproc 2>/dev/null || echo 2)" --target "$@" \
            >/dev/null 2>&1
    ) 9>"$root/build/.runners.lock"
}

# runner_program: sets $program, the file to run, and $name, its path in
# $build: $UNFLAG_PROGRAM, a relative path in $build that stays there (no
# "..", ".", empty or absolute part), or else the target's program in
# $build, which is built there with the target's builds when $build is
# the project's own and it is missing.
runner_program() {
    name=${UNFLAG_PROGRAM:-$target_program}
    case /$name/ in
    //|*//*|*/./*|*/../*)
        fail "UNFLAG_PROGRAM must name a file in $build by a path below it, not '$name'" ;;
    esac
    program=$build/$name
    if [ ! -e "$program" ] && [ -z "${UNFLAG_PROGRAM:-}" ] && own_build "$build"; then
        built $target_builds ||
            fail "$program is not built and cannot be (cmake --build $build --target $target_builds)"
    fi
    [ -e "$program" ] || fail "$program is not built (cmake --build $build)"
    [ -f "$program" ] || fail "$program is not a file"
}

# runner_part FILE: sets $part, a file of the runner's own: FILE in $build,
# or else in the project's build/, where it is built with the target's
# builds when it is missing (a folder that holds only the program, such as
# an unpacked release, has none of the runner's files).
runner_part() {
    part=$build/$1
    [ -f "$part" ] && return
    part=$root/build/$1
    [ -f "$part" ] || built $target_builds ||
        fail "$build/$1 is not built, nor $part (cmake --build $root/build --target $target_builds)"
}

# runner_trace: sets $trace, the file of $UNFLAG_TRACE (an absolute path),
# or nothing.  It must name a file: a folder, a FIFO or a device is refused,
# and the file is made now, before the program can change anything, with a
# byte written and taken back, so that a full disk or a file size limit
# (whose signal the writing subshell ignores) says so here and not once
# the program has run.
runner_trace() {
    trace=${UNFLAG_TRACE:-}
    [ -n "$trace" ] || return 0
    case $trace in
    /*) ;;
    *) fail "UNFLAG_TRACE is not an absolute path: $trace" ;;
    esac
    if [ -e "$trace" ] && [ ! -f "$trace" ]; then
        fail "UNFLAG_TRACE must name a file, and $trace is $(kind "$trace")"
    fi
    (trap '' XFSZ; printf x >"$trace" && true >"$trace") 2>/dev/null ||
        fail "cannot write the trace to $trace"
}

# kind PATH: what PATH is, in words, for a message.
kind() {
    if [ -d "$1" ]; then echo "a folder"
    elif [ -p "$1" ]; then echo "a FIFO"
    elif [ -S "$1" ]; then echo "a socket"
    elif [ -b "$1" ] || [ -c "$1" ]; then echo "a device"
    else echo "no file"
    fi
}

# runner_timeout DEFAULT: sets $limit, the seconds of $UNFLAG_TIMEOUT, or
# DEFAULT.
runner_timeout() {
    limit=$(setting UNFLAG_TIMEOUT)
    limit=${limit:-$1}
    case $limit in
    ''|*[!0-9]*|0|0*) fail "UNFLAG_TIMEOUT is not a number of seconds: $limit" ;;
    esac
}

# runner_batch: sets $batch, the file of $UNFLAG_BATCH as an absolute path,
# or nothing.
runner_batch() {
    batch=$(setting UNFLAG_BATCH && echo .)
    batch=${batch%.}
    [ -n "$batch" ] || return 0
    [ -f "$batch" ] || fail "the batch file $batch is not a file"
    absolute "$batch"
    batch=$_path
}

# outside_tree PATH: whether PATH (which need not exist yet) lies outside
# the current folder, the tree that only the program may change; links are
# followed as far as PATH exists.
outside_tree() {
    _tree=$(pwd -P)
    _p=$1
    _rest=
    while [ ! -d "$_p" ]; do
        _rest=/$(basename "$_p")$_rest
        _p=$(dirname "$_p")
    done
    _p=$(cd "$_p" && pwd -P)$_rest
    case $_p/ in
    "$_tree"/*) return 1 ;;
    esac
    [ "$_tree" != / ]
}

# no_file_limit: lifts the file size limit (ulimit -f), which the runner's
# own files and those of what it starts must not meet: a write past it
# kills the writer or fails, and the run would lose what it wrote.
no_file_limit() {
    ulimit -f unlimited 2>/dev/null ||
        fail "the file size limit (ulimit -f) cannot be lifted, and the run's own files must not meet it"
}

# scratch_folder: sets $scratch, a new folder in TMPDIR (outside the tree)
# that is removed when the runner ends.
scratch_folder() {
    scratch=$(mktemp -d "${TMPDIR:-/tmp}/unflag-$target.XXXXXX" 2>/dev/null) ||
        fail "cannot make a scratch folder in ${TMPDIR:-/tmp}"
    trap 'rm -rf "$scratch"' EXIT
    outside_tree "$scratch" ||
        fail "the scratch folder $scratch would lie in the current folder (set TMPDIR)"
}

# run_child STEP OUT ERR COMMAND...: runs COMMAND with our standard input,
# its standard output to the file OUT and its standard error to ERR (both
# ours when they are -), and sets $rc to its status; a signal meanwhile
# stops it (TERM, which timeout passes on before it KILLs what is left)
# and ends the run with 125 and a line naming STEP.
run_child() {
    step=$1 _out=$2 _err=$3
    shift 3
    exec 8<&0
    if [ "$_out$_err" = -- ]; then
        "$@" <&8 8<&- &
    else
        "$@" <&8 8<&- >"$_out" 2>"$_err" &
    fi
    child=$!
    exec 8<&-
    trap 'stop_child HUP' HUP
    trap 'stop_child INT' INT
    trap 'stop_child TERM' TERM
    wait "$child" 2>/dev/null
    rc=$?
    trap 'fail "stopped by a signal"' HUP INT TERM
    child=
}

stop_child() {
    kill -TERM "$child" 2>/dev/null
    wait "$child" 2>/dev/null
    fail "stopped by SIG$1 while $step"
}
