#!/usr/bin/env python3
"""The statistics page in the client's web view under Xvfb: opened as
balvek://app/stats/?report=PORT, it posts what it shows after each run to the
session's page server, and the figures must be those of scripts/stats.js
--json over the same records; a stop, an empty folder and a refused record
end in clear texts without a script error.

usage: stats_gui.py BIN_DIR STATUSBAR_RENDER [unittest arguments, e.g. StatsGui.test_only_the_client_opens_it]
"""
import gzip
import json
import os
import re
import subprocess
import time
import unittest

import gui_support
from gui_support import Session, wait_for
import stats_e2e  # the hand-written records of the headless tests

STATS = os.path.join(stats_e2e.ROOT, "scripts", "stats.js")
CHARTS = {"placeChart", "pointsChart", "trendChart", "yakuChart", "readyChart"}


def generate(folder, games, seed):
    subprocess.run([os.path.join(gui_support.BIN, "balvek-recgen"), folder, "--games", str(games), "--seed",
                    str(seed)], check=True, capture_output=True, timeout=300)


class StatsGui(unittest.TestCase):
    def session(self, before_start):
        s = Session(self, {"/0/": "<title>Service</title>"}, settings={"LOG": {"PATH": "{records}"}},
                    before_start=before_start)
        self.addCleanup(s.close)
        s.wait_title("Service")
        return s

    @staticmethod
    def report(s, after, timeout):
        """The page's report that follows the first `after` ones."""
        wait_for(lambda: len(s.server.posts) > after, timeout, "the page's report")
        path, body = s.server.posts[after]
        return json.loads(body)

    def open_page(self, s):
        """Opens (or reloads) the page, which starts a run; the number of reports before it."""
        before = len(s.server.posts)
        s.type_address("balvek://app/stats/?report=" + s.server.host.split(":")[1])
        return before

    def headless(self, s):
        """scripts/stats.js --json over the session's records, with a data folder of its own."""
        done = subprocess.run([os.path.join(gui_support.BIN, "balvek-script"), "--quiet", "--record-folder",
                               s.records, STATS, "--json"],
                              env=dict(os.environ, XDG_DATA_HOME=os.path.join(s.tmp, "headless")),
                              capture_output=True, text=True, timeout=300)
        self.assertEqual(done.returncode, 0, done.stderr)
        return json.loads(done.stdout)

    def assertClean(self, report, status, error=False):
        self.assertRegex(report["status"], status)
        self.assertEqual(report["error"], error, report["status"])
        self.assertEqual(report["scriptErrors"], [])
        self.assertEqual(report["notice"], "", "Chart.js is found")

    def test_only_the_client_opens_it(self):
        service = ("<title>Service</title><script>setTimeout(function () { location.href = 'balvek://app/stats/'; }, 50);"
                   "setTimeout(function () { document.title = 'Still here'; }, 1500);</script>")
        s = Session(self, {"/0/": service}, settings={"LOG": {"PATH": "{records}"}})
        self.addCleanup(s.close)
        s.wait_title("Still here")
        s.type_address("balvek://app/stats/")
        wait_for(lambda: s.title().startswith("Player statistics"), 20, "the page opened from the address box")

    def test_stopped_then_finished_run_shows_the_figures_of_the_headless_script(self):
        games = 2000
        s = self.session(lambda records: generate(records, games, 8))
        before = self.open_page(s)
        # Stopped well inside the replay pass: Tab from the page's heading
        # reaches Stop (Analyze is disabled while a run goes on).
        progress = re.compile(r"^Player statistics: analysing (\d+)/%d$" % games)
        wait_for(lambda: int((progress.match(s.title()) or [0, -1])[1]) >= 100, 120, "a hundred records analysed")
        s.click(100, 50)
        time.sleep(0.3)  # the click's focus reaches the page first
        s.xdotool("key", "Tab")
        time.sleep(0.3)
        s.xdotool("key", "space")
        stopped = self.report(s, before, 60)
        self.assertClean(stopped, r"^Stopped: \d+ records \(0 from the cache, \d+ analysed\)\.$")
        kept = stopped["counts"]["replayed"]
        self.assertTrue(0 < kept < games, kept)
        self.assertEqual(stopped["figures"]["records"], kept)

        # The next run takes what the stopped one stored from the cache.
        finished = self.report(s, self.open_page(s), 180)
        self.assertClean(finished, r"^Done: %d records \(%d from the cache, %d analysed\)\.$"
                         % (games, kept, games - kept))
        self.assertEqual(set(finished["ink"]), CHARTS)
        for chart, pixels in finished["ink"].items():
            self.assertGreater(pixels, 3000, "%s is drawn" % chart)
        headless = self.headless(s)
        self.assertEqual(headless["records"], {"total": games, "cached": 0, "replayed": games, "refused": [],
                                               "unread": 0})
        self.assertEqual(finished["figures"], headless["figures"])
        self.assertIsNone(s.client.process.poll())

    def test_empty_folder_then_a_refused_record(self):
        s = self.session(lambda records: os.makedirs(os.path.join(records, "log")))
        empty = self.report(s, self.open_page(s), 60)
        self.assertClean(empty, r"^No records in the record folder\.$")
        self.assertEqual(empty["figures"]["players"], [])

        # Twelve records of February 2010 and one between them whose first
        # round's seed the reader refuses.
        generate(s.records, 12, 3)
        name = "2010021500gm-0009-0000-0badf11e&tw=0"
        with open(os.path.join(s.records, "log", "201002", name + ".mjlog"), "wb") as out:
            out.write(gzip.compress(stats_e2e.A[1].replace('seed="0,0,0,0,0,100"', 'seed="1,2"').encode()))
        before = self.open_page(s)
        s.focus_dialog("Error")
        s.xdotool("key", "Return")
        refused = self.report(s, before, 60)
        # The run goes on past the refused record and names it.
        self.assertClean(refused, r"^Done: 12 records \(0 from the cache, 12 analysed\)\. The record %s could not "
                         r"be read and is left out\.$" % re.escape(name), error=True)
        self.assertEqual(refused["refused"], [name])
        headless = self.headless(s)
        self.assertEqual(headless["records"]["refused"], [name])
        self.assertEqual(refused["figures"], headless["figures"])
        self.assertIsNone(s.client.process.poll())


if __name__ == "__main__":
    gui_support.main()
