#!/bin/sh
# runners/dos/dosbox.sh SCRATCH TRUEDOS BUILD TREE PROGRAM BATCH LOADFIX [ARG...]:
# the second half of runners/dos/run, which starts it under the run's time
# limit once its checks are made: the watcher's files made ready in the
# scratch folder SCRATCH (watcher.py prepare: the look at the tree TREE,
# the current folder, and the program's command line), then DOSBox with
# C: the tree, D: the build BUILD and E: SCRATCH/E, and beside it the
# witness that notes the files that the watcher asks for.  PROGRAM is the
# program's path below BUILD, BATCH a batch file's absolute path (or
# empty), LOADFIX the KB for DOSBox's LOADFIX (or empty).  Ends with 0
# once DOSBox has ended as it should, 124 when the time limit's TERM
# stopped it, and 125 with the one line of a step that failed.
. "$(dirname "$0")/../preamble.sh"
target=dos
here_dir=$(dirname "$0")
scratch=$1 truedos=$2 build=$3 here=$4 prog=$5 batch=$6 loadfix=$7
shift 7
file_cap=131072                     # 512-byte blocks: 64 MB

{ mkdir "$scratch/E" && cp "$truedos" "$scratch/E/TRUEDOS.COM"; } 2>/dev/null ||
    fail "cannot copy TRUEDOS.COM to the scratch folder $scratch (no room?)"
python3 "$here_dir/watcher.py" prepare "$scratch" "$prog" "$batch" "$@" || exit 125
# DOSBox gets no name of the user's: its folders are links with names of
# our own, beside its configuration, in the scratch folder that is its
# current directory.
{ ln -s "$here" "$scratch/C" && ln -s "$build" "$scratch/D"; } 2>/dev/null ||
    fail "cannot make links in the scratch folder $scratch (no room?)"
cat 2>/dev/null >"$scratch/dosbox.conf" <<'CONF' ||
[sdl]
fullscreen=false
[dosbox]
memsize=16
[cpu]
core=auto
cycles=max
[mixer]
nosound=true
[speaker]
pcspeaker=false
[midi]
mpu401=none
mididevice=none
[sblaster]
sbtype=none
[gus]
gus=false
[joystick]
joysticktype=none
[autoexec]
CONF
    fail "cannot write DOSBox's configuration to $scratch (no room?)"

# A file that outgrows the cap ends DOSBox (SIGXFSZ).  HOME is the scratch
# folder, where DOSBox writes the configuration it makes on its first run.
# DOSBox takes no notice of TERM while a program or one of its own
# commands runs, so the time limit's TERM (or a signal that the first
# half passes on) kills it here: it must not outlive the run.  The
# witness answers the watcher's requests to note a file while it runs.
dosbox_pid= witness_pid=
trap '[ -z "$dosbox_pid" ] || kill -KILL "$dosbox_pid" 2>/dev/null
      [ -z "$witness_pid" ] || kill "$witness_pid" 2>/dev/null; exit 124' TERM HUP INT
(
    cd "$scratch" || exit 125
    ulimit -f $file_cap
    set -- -conf dosbox.conf -c "mount c C" -c "mount d D" -c "mount e E"
    [ -z "$loadfix" ] || set -- "$@" -c "loadfix -$loadfix"
    HOME=$scratch SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy exec \
        dosbox "$@" -c "c:" -c "e:\\truedos.com" -c "exit"
) >"$scratch/dosbox.log" 2>&1 </dev/null &
dosbox_pid=$!
python3 "$here_dir/watcher.py" witness "$scratch" "$dosbox_pid" 2>/dev/null &
witness_pid=$!
wait "$dosbox_pid" 2>/dev/null     # not the shell's word on a signal
rc=$?
dosbox_pid=
kill "$witness_pid" 2>/dev/null     # what it answered in time is noted
wait "$witness_pid" 2>/dev/null
witness_pid=
[ $rc -ne 153 ] ||                  # 128 + SIGXFSZ
    fail "DOSBox was stopped: a file that it wrote reached 64 MB, as large as a file may grow here"
[ $rc -eq 0 ] || fail "DOSBox ended with status $rc"
exit 0
