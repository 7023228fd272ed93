"""The Windows runner in a sysop's tree: it hands back the program's status
only when the program ran and ended by ExitProcess, 126 when it faulted,
and 125 with one line when a step of its own fails or when wine would pass
off a failure as done (a file limit, a current folder that wine cannot
give, a tree it cannot delete from, a delete wine said was done, a trace
that is a folder, a signal); wine's own files never land in the tree.
Each case asserts the status, the whole of standard error and the tree
byte for byte afterwards."""

import os
import shutil
import signal
import sys
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
from runner_cases import (BUILD, FLAGS, Runs, chattr_works, file_limit, long_folder,  # noqa: E402
                          make_tree, mount_works, one_line, snapshot)
import subprocess  # noqa: E402

# The runner's line for a current folder that wine cannot give the program.
LONG = ("run windows: wine cannot give the program the current folder, whose Windows path "
        "is longer than 258 characters")
ODD = ("run windows: wine cannot give the program the current folder, whose path holds a "
       "character or a name that a Windows name cannot (\"*:<>?\\| or a control "
       "character, or a name that ends in a dot or a blank)")


class WindowsRunner(Runs):
    TARGET = "windows"

    def tree(self, where=None):
        t = where or os.path.join(self.top, "tree")
        make_tree(t)
        return t

    def test_table(self):
        # (case, what the case needs but the machine may lack, set-up: the
        # tree -> keywords of run_in and the entries that the run must
        # leave gone or make, status, standard error).
        cases = [
            ("swept", None, lambda t: {}, 0, None, FLAGS, ()),
            ("a file limit that cannot be lifted", None,
             lambda t: {"limit": file_limit(1024, 1024)}, 125,
             "run windows: the file size limit (ulimit -f) cannot be lifted, and the run's "
             "own files must not meet it", (), ()),
            ("a file limit that can be lifted", None,
             lambda t: {"limit": file_limit(1024, -1)}, 0, None, FLAGS, ()),
            ("a trace that is a folder", None, lambda t: {"env": {"UNFLAG_TRACE": t}}, 125,
             "run windows: UNFLAG_TRACE must name a file, and %s is a folder", (), ()),
            ("HOME in the tree", None,
             lambda t: {"env": {"HOME": t, "XDG_CACHE_HOME": None}}, 0, None, FLAGS, ()),
            ("an immutable flag", chattr_works,
             lambda t: subprocess.run(["chattr", "+i", os.path.join(t, FLAGS[0])], check=True)
             and {}, 125,
             "run windows: OUTBOUND/006400C8.BSY is immutable (chattr +i), and wine would "
             "answer a delete there as done", (), ()),
            ("an append-only folder", chattr_works,
             lambda t: subprocess.run(["chattr", "+a", os.path.join(t, "OUTBOUND")],
                                      check=True) and {}, 125,
             "run windows: OUTBOUND is append-only (chattr +a), and wine would answer a "
             "delete there as done", (), ()),
            ("a read-only mount", mount_works, self.read_only, 125,
             "run windows: OUTBOUND cannot be written (a read-only mount, or no permission), "
             "and wine would answer a delete there as done", (), ()),
            ("a FIFO in the tree", None, lambda t: os.mkfifo(os.path.join(t, "FIFO")) or {}, 125,
             "run windows: FIFO is no regular file or folder, which a Windows disk holds",
             (), ()),
            ("a program name that leads out of the build", None,
             lambda t: {"env": {"UNFLAG_PROGRAM": "../UNFLAGN.EXE"}}, 125,
             "run windows: UNFLAG_PROGRAM must name a file in %s by a path below it, not "
             "'../UNFLAGN.EXE'" % BUILD, (), ()),
            ("a program that faults", None,
             lambda t: {"env": {"UNFLAG_PROGRAM": "FAULT.EXE"}}, 126,
             one_line(r"FAULT\.EXE: ended by exception C0000005, not by ExitProcess "
                      r"\(Unhandled page fault on write access to 00000000 at address "
                      r"[0-9A-F]{8} \(thread [0-9a-f]{4}\)\)"), (), ()),
            ("a file that is no program", None, self.no_program, 125,
             one_line(r"run windows: wine could not start Z:\\.*\\NOTPE\.EXE "
                      r"\(CreateProcess: Windows error 193\)"), (), ()),
            ("a command file that runs nothing", None, self.batch, 3, None, (), ()),
            ("TERM while the program runs", None,
             lambda t: {"env": {"UNFLAG_PROGRAM": "HOLDOPEN.EXE"},
                        "args": ["LINE1\\BUSY.1", "HELD"], "stop": signal.SIGTERM,
                        "ready": lambda: os.path.exists(os.path.join(t, "HELD"))}, 125,
             "run windows: stopped by SIGTERM while wine ran HOLDOPEN.EXE", (), ("HELD",)),
        ]
        for name, needs, setup, status, line, left, made in cases:
            with self.subTest(case=name):
                why = needs and needs()
                if why:
                    self.skipTest(why)
                t = self.tree(os.path.join(self.top, name.replace(" ", "_")))
                run = setup(t) or {}
                before = snapshot(t)
                got = self.run_in(t, **run)
                self.undo(t)
                if isinstance(line, str) and "%s" in line:
                    line = line % t
                self.check(got, status, line, before, snapshot(t), left, made)

    def undo(self, t):
        subprocess.run(["chattr", "-R", "-i", "-a", t], capture_output=True)
        o = os.path.join(t, "OUTBOUND")
        if os.path.ismount(o):
            subprocess.run(["umount", o], check=True)

    def read_only(self, t):
        o = os.path.join(t, "OUTBOUND")
        subprocess.run(["mount", "--bind", "-o", "ro", o, o], check=True)
        return {}

    def no_program(self, t):
        d = os.path.join(self.top, "build")
        os.makedirs(d)
        Path(d, "NOTPE.EXE").write_bytes(b"not a program\r\n")
        return {"env": {"UNFLAG_BUILD": d, "UNFLAG_PROGRAM": "NOTPE.EXE"}}

    def batch(self, t):
        # Its ERRORLEVEL is the status, though it never starts the program.
        f = os.path.join(self.top, "JOB.CMD")
        Path(f).write_bytes(b"@echo off\r\nexit /b 3\r\n")
        return {"env": {"UNFLAG_BATCH": f}}

    def test_folders(self):
        # The current folder: one wine gives the program sweeps; one longer
        # than 258 characters as Windows names it, or one whose name holds
        # a character that no Windows name holds, is refused before the
        # program runs.
        for name, length, status, line, left in [
                ("258 characters", 256, 0, None, FLAGS),
                ("259 characters", 257, 125, LONG, ()),
                ('a "', None, 125, ODD, ()),
                ("a name that ends in a dot", None, 125, ODD, ())]:
            with self.subTest(folder=name):
                if length:
                    t = long_folder(os.path.join(self.top, "L"), length)
                else:
                    t = os.path.join(self.top, 'q"' if '"' in name else "dot.")
                self.tree(t)
                before = snapshot(t)
                self.check(self.run_in(t), status, line, before, snapshot(t), left)

    def test_programs_in_a_long_folder(self):
        # A build folder of 265 characters: the program's path would pass
        # what Windows gives, and the runner reaches it by a short name.
        d = long_folder(os.path.join(self.top, "B"), 265)
        for f in ("UNFLAGN.EXE", "windows/LAUNCH.EXE"):
            os.makedirs(os.path.dirname(os.path.join(d, f)), exist_ok=True)
            shutil.copy(BUILD / f, os.path.join(d, f))
        t = self.tree()
        before = snapshot(t)
        self.check(self.run_in(t, env={"UNFLAG_BUILD": d}), 0, None, before, snapshot(t), FLAGS)

    def test_a_delete_wine_did_not_do(self):
        # The outbound outside the tree, in a folder that Linux keeps from
        # deletes: wine answers each delete as done, the check after the
        # run finds the flag still there.
        why = chattr_works()
        if why:
            self.skipTest(why)
        t = self.tree()
        far = os.path.join(self.top, "far")
        self.tree(far)
        subprocess.run(["chattr", "+i", os.path.join(far, "OUTBOUND")], check=True)
        before, far_before = snapshot(t), snapshot(far)
        got = self.run_in(t, args=["LINE1\\BUSY.1", "2", "Z:" + far.replace("/", "\\") +
                                   "\\OUTBOUND"])
        subprocess.run(["chattr", "-i", os.path.join(far, "OUTBOUND")], check=True)
        self.check(got, 125, "run windows: wine answered the delete of Z:%s\\OUTBOUND\\"
                   "006400C8.BSY as done, and the file is still there (%s/%s)"
                   % (far.replace("/", "\\"), far, FLAGS[0]), before, snapshot(t))
        self.assertEqual(snapshot(far), far_before)

    def test_a_flag_another_writer_made_anew(self):
        # The check after the run on wine's log of one delete answered as
        # done: the flag still there from before the run is reported; one
        # that another writer made under the name after wine started, or
        # renamed there, is no failure.
        t = self.tree()
        log = os.path.join(self.top, "log")
        Path(log).write_text('0024:0028:Call KERNEL32.DeleteFileA(0062f9e0 "OUTBOUND\\\\'
                             '006400C8.BSY") ret=004022dd\n'
                             '0024:0028:Ret  KERNEL32.DeleteFileA() retval=00000001 '
                             'ret=004022dd\n')
        old = os.path.join(self.top, "old")
        Path(old).write_bytes(b"")
        start = os.path.join(self.top, "start")
        check = [sys.executable, str(Path(__file__).resolve().parents[2] / "runners" /
                                     "windows" / "check.py"), "deletes", start,
                 os.path.expanduser("~/.cache/unflag-wine"), log]
        flag = os.path.join(t, FLAGS[0])
        for case, make, status in [("left", None, 1), ("made anew", "new", 0),
                                   ("renamed there", "rename", 0), ("gone", "gone", 0)]:
            with self.subTest(case=case):
                # A clock tick apart: Linux stamps a change by its coarse clock.
                Path(flag).write_bytes(b"")
                time.sleep(0.02)
                Path(start).write_bytes(b"")
                time.sleep(0.02)
                if make == "new":
                    os.unlink(flag)
                    Path(flag).write_bytes(b"")
                elif make == "rename":
                    Path(old).write_bytes(b"")
                    os.utime(old, (0, 0))
                    os.rename(old, flag)
                elif make == "gone":
                    os.unlink(flag)
                got = subprocess.run(check, cwd=t, capture_output=True, text=True)
                self.assertEqual(got.returncode, status, got)
                self.assertEqual(got.stdout, "" if status == 0 else
                                 "wine answered the delete of OUTBOUND\\006400C8.BSY as done, "
                                 "and the file is still there (%s)\n" % flag)


if __name__ == "__main__":
    unittest.main()
