# What the two OS/2 runners (run, run-unflag2) do after the preamble;
# sourced, not run.

# os2_start: sets $program (runner_program: the target's program, or
# $UNFLAG_PROGRAM) and hands $UNFLAG_TRACE to the DOSCALLS, which write it as the program
# makes its calls.  The OS/2 runners run no command file and keep no time
# limit of their own.
os2_start() {
    runner_program
    runner_trace
    [ -z "$(setting UNFLAG_BATCH)" ] || fail "UNFLAG_BATCH is set, and OS/2 runs no batch file here"
    if [ -n "$trace" ]; then
        OS2LINUX_TRACE=$trace
        export OS2LINUX_TRACE
    fi
}
