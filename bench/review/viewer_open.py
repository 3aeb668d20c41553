#!/usr/bin/env python3
"""Times the replay viewer in the client (Xvfb) over a large record folder:
from the Return that opens balvek://app/replay/?record=NAME in the address
box to the window title naming the table's first step, for a few records,
each opened twice (the second time with the records and the page in the
disk and web caches: cache warm).

usage: viewer_open.py BIN_DIR [--games N] [--seed S]

The title is read with xdotool every few milliseconds, so each figure is
late by up to one read (about 10 ms).
"""
import os
import subprocess
import sys
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "app", "gui"))
import gui_support  # noqa: E402
from gui_support import Session, wait_for  # noqa: E402
sys.path.insert(0, os.path.join(HERE, "..", "stats"))
from page_run import option  # noqa: E402

GAMES = 2000
SEED = "1"


class ViewerOpen(unittest.TestCase):
    def test_open(self):
        def prepare(records):
            subprocess.run([os.path.join(gui_support.BIN, "balvek-recgen"), records, "--games", str(GAMES),
                            "--seed", SEED], check=True, capture_output=True)
        s = Session(self, {"/0/": "<title>Service</title>"}, settings={"LOG": {"PATH": "{records}"}},
                    before_start=prepare)
        self.addCleanup(s.close)
        s.wait_title("Service")
        names = sorted(f[:-len(".mjlog")] for _, _, files in os.walk(os.path.join(s.records, "log"))
                       for f in files if f.endswith(".mjlog"))
        print("%d records" % len(names))
        for name in (names[0], names[len(names) // 2], names[-1]):
            for attempt in ("first", "warm"):
                s.type_address(s.url("/0/"))
                s.wait_title("Service")
                s.xdotool("windowfocus", "--sync", s.window)
                s.click(s.geometry()[2] // 2, 10)
                s.xdotool("key", "ctrl+a")
                s.xdotool("type", "--delay", 2, "balvek://app/replay/?record=" + name.replace("&", "%26"))
                began = time.monotonic()
                s.xdotool("key", "Return")
                wait_for(lambda: ", step 1/" in s.title(), 30, "the record shown (now %r)" % s.title())
                print("%s %-5s shown %4d ms after Return (%s)"
                      % (name, attempt, (time.monotonic() - began) * 1000, s.title()))


if __name__ == "__main__":
    args = sys.argv[1:]
    GAMES = int(option(args, "--games", "2000"))
    SEED = option(args, "--seed", "1")
    if len(args) != 1:
        sys.exit(__doc__)
    gui_support.BIN = os.path.abspath(args[0])
    unittest.main(argv=[sys.argv[0], "ViewerOpen.test_open"])
