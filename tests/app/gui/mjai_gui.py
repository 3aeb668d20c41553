#!/usr/bin/env python3
"""The replay viewer's "Export (mjai)" in the client under Xvfb: the button
reached with the keyboard opens the save dialog, which names the file to
give; the game saved there is the export's text (the pictures are kept
beside the test's results).

usage: mjai_gui.py BIN_DIR STATUSBAR_RENDER [unittest arguments, e.g. MjaiGui.test_export_through_the_save_dialog]
"""
import gzip
import os
import re
import time
import unittest

import gui_support
from gui_support import Session, wait_for
import mjai_e2e  # the hand-written record of every event kind and its events

STEP = re.compile(r"^Replay: (.+), step (\d+)/(\d+)$")


def prepare(records):
    folder = os.path.join(records, "log", "201103")
    os.makedirs(folder)
    with open(os.path.join(folder, mjai_e2e.FIXTURE_NAME + ".mjlog"), "wb") as out:
        out.write(gzip.compress(mjai_e2e.FIXTURE.encode("utf-8")))


class MjaiGui(unittest.TestCase):
    def keep_screen(self, s, name):
        """The whole screen saved beside the test's results, for a person to look at."""
        s.xvfb.save(os.path.join(os.getcwd(), name), 0, 0, 1024, 768)

    def test_export_through_the_save_dialog(self):
        s = Session(self, {"/0/": "<title>Service</title>"}, settings={"LOG": {"PATH": "{records}"}},
                    before_start=prepare)
        self.addCleanup(s.close)
        s.wait_title("Service")
        name = mjai_e2e.FIXTURE_NAME
        s.type_address("balvek://app/replay/?record=" + name.replace("&", "%26"))
        wait_for(lambda: STEP.match(s.title()), 60, "the record shown (now %r)" % s.title())
        # From the address box: the page, the game list's link, Print, Export (mjai).
        s.xdotool("key", "ctrl+l")
        for _ in range(4):
            s.xdotool("key", "Tab")
            time.sleep(0.2)
        s.xdotool("key", "Return")
        s.focus_dialog("Export the game as mjai events: %s.json" % name)
        target = os.path.join(s.tmp, "exported.json")
        s.xdotool("key", "ctrl+a")
        s.xdotool("type", "--delay", 5, target)
        time.sleep(0.5)  # the name's completion looks at the folder first
        self.keep_screen(s, "mjai-save-dialog.png")
        s.xdotool("key", "Return")
        expected = ("\n".join(mjai_e2e.EXPECTED) + "\n").encode("utf-8")

        def saved():
            try:
                with open(target, "rb") as f:
                    return f.read() == expected
            except FileNotFoundError:
                return False
        wait_for(saved, 30, "the game saved as its events")
        time.sleep(0.5)
        self.keep_screen(s, "mjai-saved.png")
        self.assertIsNone(s.client.process.poll())


if __name__ == "__main__":
    gui_support.main()
