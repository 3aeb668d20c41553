#!/usr/bin/env python3
"""Times a change of the range of games on the statistics page in the real
client, against a change of the game kind in the same sitting.

usage: range_redraw.py BIN_DIR [--games N] [--players P] [--rounds R]

balvek-recgen writes N records (default 40000) of P owners (default 20, so
that the owners have the thousand games the longest range takes) to a folder
under /tmp (removed at the end); scripts/stats.js --json fills the client's
cache with their results first, so that the page's run only reads them. The
client, on its own Xvfb, opens balvek://app/stats/?report=PORT; once the run
is over, in each of R rounds (default 5) the range buttons are clicked in
turn (Last 1,000, All, Last 100, Last 500, All), then the game kind is
changed to the next one and back (its list opened by a click, Down or Up,
Return). The page times each change from its click until it is on the
screen, charts included (its report's changeCosts: the same measure as its
refresh's). Printed: the median and the largest ms of the range changes,
the median of the kind changes, and their ratio.
"""
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from page_run import option
from page_view import ROOT, PageRuns, desktop

STATS = os.path.join(ROOT, "scripts", "stats.js")
WEB_VIEW_TOP = 27  # the web view's first row in the window
RANGES = [4, 0, 2, 3, 0]  # buttons: All, Last 50, Last 100, Last 500, Last 1,000


class Page:
    def __init__(self, runs):
        self.runs, self.xvfb, self.client, self.server = runs, runs.xvfb, runs.client, runs.server

    def report(self, before, kind, check=lambda r: True, timeout=120):
        def found():
            for path, body in self.server.posts[before:]:
                if path == "/" + kind and check(json.loads(body)):
                    return json.loads(body)
            return None
        return desktop.wait_for(found, timeout, "the page's %s report" % kind)

    def click(self, box):
        self.xvfb.xdotool("mousemove", "--window", self.client.window, box[0] + box[2] // 2,
                          WEB_VIEW_TOP + box[1] + box[3] // 2)
        self.xvfb.xdotool("click", 1)

    def change(self, box, costs, *keys):
        """Clicks `box`, presses `keys` and waits for the change's report;
        the report."""
        before = len(self.server.posts)
        self.click(box)
        for key in keys:
            time.sleep(0.5)  # the list opened by the click takes the keys
            self.xvfb.xdotool("key", key)
        return self.report(before, "table", lambda r: len(r["table"]["changeCosts"]) > costs)


def main():
    args = sys.argv[1:]
    games = int(option(args, "--games", "40000"))
    players = int(option(args, "--players", "20"))
    rounds = int(option(args, "--rounds", "5"))
    if len(args) != 1:
        sys.exit(__doc__)
    bin_dir = os.path.abspath(args[0])
    work = tempfile.mkdtemp(prefix="balvek-range-", dir="/tmp")
    try:
        records = os.path.join(work, "records")
        subprocess.run([os.path.join(bin_dir, "balvek-recgen"), records, "--games", str(games), "--seed", "23",
                        "--players", str(players)], check=True, capture_output=True, timeout=3600)
        folder = os.path.join(work, "client")
        os.makedirs(folder)
        subprocess.run([os.path.join(bin_dir, "balvek-script"), "--quiet", "--record-folder", records, STATS, "--json"],
                       env=dict(os.environ, XDG_DATA_HOME=os.path.join(folder, "data")), check=True,
                       capture_output=True, timeout=3600)
        with PageRuns(bin_dir, records, folder) as runs:
            runs.xvfb.xdotool("windowsize", "--sync", runs.client.window, 1000, 740)
            page = Page(runs)
            run = runs.run()
            if run["errors"]:
                sys.exit("script errors in the page: %s" % run["errors"])
            print(run["status"], flush=True)
            report = json.loads(next(body for path, body in reversed(runs.server.posts) if path == "/run"))
            places = report["table"]["places"]
            costs = []
            for r in range(rounds):
                for button in RANGES:
                    costs = page.change(places["range"][button], len(costs))["table"]["changeCosts"]
                for key in ("Down", "Up"):
                    costs = page.change(places["kind"], len(costs), key, "Return")["table"]["changeCosts"]
        ranges = [ms for what, ms in costs if what == "range"]
        chosen = [ms for what, ms in costs if what == "kind"]
        print("%d records, %d owners, %d rounds" % (games, players, rounds))
        print("range change ms: median %d, largest %d (%d changes)" % (statistics.median(ranges), max(ranges),
                                                                       len(ranges)))
        print("kind change ms: median %d (%d changes)" % (statistics.median(chosen), len(chosen)))
        print("ratio of the medians: %.2f" % (statistics.median(ranges) / statistics.median(chosen)))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
