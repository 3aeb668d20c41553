#!/usr/bin/env python3
"""The statistics page in the client's web view under Xvfb.

usage: stats_gui.py BIN_DIR STATUSBAR_RENDER [unittest arguments, e.g. StatsGui.test_only_the_client_opens_it]
"""
import unittest

import gui_support
from gui_support import Session, wait_for


class StatsGui(unittest.TestCase):
    def test_only_the_client_opens_it(self):
        service = ("<title>Service</title><script>setTimeout(function () { location.href = 'balvek://app/stats/'; }, 50);"
                   "setTimeout(function () { document.title = 'Still here'; }, 1500);</script>")
        s = Session(self, {"/0/": service}, settings={"LOG": {"PATH": "{records}"}})
        self.addCleanup(s.close)
        s.wait_title("Still here")
        s.type_address("balvek://app/stats/")
        wait_for(lambda: s.title().startswith("Player statistics"), 20, "the page opened from the address box")


if __name__ == "__main__":
    gui_support.main()
