# What every runner shares; sourced, not run.  $root is the project's
# folder.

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
