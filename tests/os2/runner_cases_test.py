"""The OS/2 runners (scripts/run os2 and unflag2) in a sysop's tree: where
the run's world differs from OS/2's, the program gives its own answer as
OS/2 would (a file limit, a deep or quoted current folder, an immutable
flag, HOME in the tree, the programs in a folder too deep for OS/2); where
a step of the runner's own fails (a trace that is a folder or that cannot
be written, a signal, a batch file asked for), 125 and one line.  Each case
asserts the status, the whole of standard error and the tree byte for byte
afterwards."""

import os
import shutil
import signal
import subprocess
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
from runner_cases import (BUILD, FLAGS, Runs, chattr_works, file_limit, long_folder,  # noqa: E402
                          make_tree, snapshot)

# What the program prints in each case, after its banner.
BANNER = b"UNFLAG2 - kill busy flags after crash. Version "
CANT_DELETE = b"Can't delete OUTBOUND\\006400C8.BSY for 2:100/200.0!\r\n"
CANT_OPEN = b"UNFLAG can't open LINE1\\BUSY.1\r\n"


class Os2Runners(Runs):
    def tree(self, where):
        make_tree(where)
        return where

    def test_table(self):
        traced = os.path.join(self.top, "trace")
        # (case, what the case needs but the machine may lack, set-up: the
        # tree -> keywords of run_in, status, standard error (%s: the
        # program as the loader names it), the end of standard output, the
        # entries that the run leaves gone).
        cases = [
            ("swept", None, lambda t: {}, 0, None, b"\r\n\r\n", FLAGS),
            ("a file limit", None, lambda t: {"limit": file_limit(0, 0)}, 0, None, b"\r\n\r\n",
             FLAGS),
            # The trace's byte meets the limit before the program runs.
            ("a file limit and a trace", None,
             lambda t: {"limit": file_limit(0, 0), "env": {"UNFLAG_TRACE": traced}}, 125,
             "run {target}: cannot write the trace to " + traced, b"", ()),
            # One that the trace outgrows as the program runs.
            ("a file limit that the trace outgrows", None,
             lambda t: {"limit": file_limit(256, 256), "env": {"UNFLAG_TRACE": traced}}, 125,
             "os2linux: cannot write the trace %s: File too large" % traced, b"\r\n\r\n",
             FLAGS),
            ("a trace that is a folder", None, lambda t: {"env": {"UNFLAG_TRACE": t}}, 125,
             "run {target}: UNFLAG_TRACE must name a file, and %s is a folder", b"", ()),
            ("a batch file", None, lambda t: {"env": {"UNFLAG_BATCH": "/etc/hostname"}}, 125,
             "run {target}: UNFLAG_BATCH is set, and OS/2 runs no batch file here", b"", ()),
            ("a program name that leads out of the build", None,
             lambda t: {"env": {"UNFLAG_PROGRAM": "../UNFLAG2.EXE"}}, 125,
             "run {target}: UNFLAG_PROGRAM must name a file in %s by a path below it, not "
             "'../UNFLAG2.EXE'" % BUILD, b"", ()),
            ("HOME in the tree", None,
             lambda t: {"env": {"HOME": t, "XDG_CACHE_HOME": None}}, 0, None, b"\r\n\r\n",
             FLAGS),
            ("an immutable flag", chattr_works,
             lambda t: subprocess.run(["chattr", "+i", os.path.join(t, FLAGS[0])],
                                      check=True) and {}, 2, None, CANT_DELETE, FLAGS[1:]),
        ] + [("%s to the loader or unflag2" % name, None, self.waits(sig), 125,
              "{program}: stopped by SIG" + name, b"", ()) for name, sig in
             (("TERM", signal.SIGTERM), ("INT", signal.SIGINT), ("HUP", signal.SIGHUP))]
        for target, program in (("os2", str(BUILD / "UNFLAG2.EXE")), ("unflag2", "unflag2")):
            self.TARGET = target
            for name, needs, setup, status, line, out, left in cases:
                with self.subTest(target=target, case=name):
                    why = needs and needs()
                    if why:
                        self.skipTest(why)
                    t = self.tree(os.path.join(self.top, target, name.replace(" ", "_")))
                    run = setup(t) or {}
                    before = snapshot(t)
                    got = self.run_in(t, **run)
                    subprocess.run(["chattr", "-R", "-i", t], capture_output=True)
                    if line:
                        line = line.format(target=target, program=program)
                        line = line % t if "%s" in line else line
                    self.check(got, status, line, before, snapshot(t), left)
                    self.assertTrue(got[1].endswith(out), got[1])

    def waits(self, sig):
        """The set-up of a run whose session flag file is CON, which reads
        standard input: a pipe that stays open, so the program waits in
        its DosRead until the signal comes."""
        def setup(t):
            trace = os.path.join(t + ".trace")
            r, w = os.pipe()
            self.addCleanup(os.close, w)
            self.addCleanup(os.close, r)

            def reading():
                try:
                    return "DosRead" in Path(trace).read_text()
                except OSError:
                    return False
            return {"args": ["CON", "2", "OUTBOUND"], "stdin": r, "stop": sig,
                    "ready": reading, "env": {"UNFLAG_TRACE": trace}}
        return setup

    def test_folders(self):
        # A current folder deeper than OS/2 holds leaves no relative name
        # that fits (the session flag file cannot be opened: status 4); one
        # whose name holds a quote is a folder like any to the DOSCALLS.
        for target in ("os2", "unflag2"):
            self.TARGET = target
            for name, path, status, out, left in [
                    ("260 characters", lambda: long_folder(os.path.join(self.top, target, "L"),
                                                           260), 4, CANT_OPEN, ()),
                    ('a "', lambda: os.path.join(self.top, target, 'q"x'), 0, b"\r\n\r\n",
                     FLAGS)]:
                with self.subTest(target=target, folder=name):
                    t = self.tree(path())
                    before = snapshot(t)
                    got = self.run_in(t)
                    self.check(got, status, None, before, snapshot(t), left)
                    self.assertTrue(got[1].startswith(BANNER) and got[1].endswith(out), got[1])

    def test_programs_in_a_long_folder(self):
        # A build folder of 265 characters on C:, the Linux root: its path
        # would pass what OS/2 gives, so the folder gets a drive of its own
        # and the program sweeps as from a short one.
        d = long_folder(os.path.join(self.top, "B"), 265)
        for f in ("UNFLAG2.EXE", "lx_loader", "unflag2"):
            shutil.copy(BUILD / f, os.path.join(d, f))
        for target in ("os2", "unflag2"):
            self.TARGET = target
            with self.subTest(target=target):
                t = self.tree(os.path.join(self.top, target, "tree"))
                before = snapshot(t)
                got = self.run_in(t, env={"UNFLAG_BUILD": d})
                self.check(got, 0, None, before, snapshot(t), FLAGS)


if __name__ == "__main__":
    unittest.main()
