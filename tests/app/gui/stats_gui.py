#!/usr/bin/env python3
"""The statistics page in the client's web view under Xvfb: opened as
balvek://app/stats/?report=PORT, it posts what it shows after each run (and
after each change to its table) to the session's page server, and the
figures must be those of scripts/stats.js --json over the same records; a
stop, an empty folder and a refused record end in clear texts without a
script error; its texts follow the locale (screenshots of each language are
kept beside the test's results); its table is sorted and filtered with the
mouse and the keyboard through xdotool; the rating chart and its summary, and
a range of games chosen with one click and kept for the next opening.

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
CHARTS = {"ratingChart", "placeChart", "pointsChart", "trendChart", "yakuChart", "readyChart"}
WEB_VIEW_TOP = 27  # the web view's first row in the window
COLUMNS = ["player", "games", "rounds", "placement", "first", "second", "third", "fourth", "score", "winRate",
           "tsumoShare", "dealInRate", "riichiRate", "callRate", "winValue", "winScore", "dealInValue",
           "dealInScore", "drawReadyRate", "readyTurn"]


def locale(lang):
    """The locale variables of a process whose language is that of `lang` alone."""
    return {"LANG": lang, "LANGUAGE": None, "LC_ALL": None, "LC_MESSAGES": None}


def generate(folder, games, seed, players=0):
    subprocess.run([os.path.join(gui_support.BIN, "balvek-recgen"), folder, "--games", str(games), "--seed",
                    str(seed)] + (["--players", str(players)] if players else []),
                   check=True, capture_output=True, timeout=300)


def number(text):
    return float(text) if text else None


class StatsGui(unittest.TestCase):
    def session(self, before_start, lang="C.UTF-8"):
        s = Session(self, {"/0/": "<title>Service</title>"}, settings={"LOG": {"PATH": "{records}"}},
                    before_start=before_start, env=locale(lang))
        self.addCleanup(s.close)
        s.lang = lang
        s.wait_title("Service")
        return s

    @staticmethod
    def report(s, after, timeout, kind="run", check=lambda report: True):
        """The first report of `kind` ("run": a run's end, "table": a change
        to the table, "scroll": the page scrolled) after the first `after`
        posts that passes `check`."""
        def found():
            for path, body in s.server.posts[after:]:
                if path == "/" + kind and check(json.loads(body)):
                    return json.loads(body)
            return None
        return wait_for(found, timeout, "the page's %s report" % kind)

    @staticmethod
    def click_at(s, box):
        """A click in the middle of a box of the page (x, y, width, height in the view)."""
        s.click(box[0] + box[2] // 2, WEB_VIEW_TOP + box[1] + box[3] // 2)

    def scroll_to_the_table(self, s):
        """Scrolls the page to its end, where the table is; the page's report then."""
        before = len(s.server.posts)
        s.click(500, WEB_VIEW_TOP + 10)
        time.sleep(0.3)  # the click's focus reaches the page first
        s.xdotool("key", "End")
        return self.report(s, before, 20, "scroll")

    def keep_screenshot(self, s, name):
        """The window saved beside the test's results, for a person to look at."""
        x, y, width, height = s.geometry()
        s.xvfb.save(os.path.join(os.getcwd(), name), x, y, width, height)

    def open_page(self, s):
        """Opens (or reloads) the page, which starts a run; the number of reports before it."""
        before = len(s.server.posts)
        s.type_address("balvek://app/stats/?report=" + s.server.host.split(":")[1])
        return before

    def headless(self, s):
        """scripts/stats.js --json over the session's records, with a data
        folder of its own, in the client's locale."""
        env = dict(os.environ, XDG_DATA_HOME=os.path.join(s.tmp, "headless"))
        for name, value in locale(s.lang).items():
            env.pop(name, None)
            if value:
                env[name] = value
        done = subprocess.run([os.path.join(gui_support.BIN, "balvek-script"), "--quiet", "--record-folder",
                               s.records, STATS, "--json"], env=env, capture_output=True, text=True, timeout=300)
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
        games = 6000  # a run of several seconds on a fast machine
        s = self.session(lambda records: generate(records, games, 8))
        before = self.open_page(s)
        # Stopped inside the replay pass, however fast the machine: Stop gets
        # the focus as soon as the run has begun (Tab from the page's heading
        # reaches it, Analyze being disabled while a run goes on), and is
        # pressed once a hundred records are analysed.
        progress = re.compile(r"^Player statistics: analysing (\d+)/%d$" % games)
        analysed = lambda: int((progress.match(s.title()) or [0, -1])[1])
        wait_for(lambda: analysed() >= 0, 120, "the run's start")
        s.click(100, 50)
        time.sleep(0.3)  # the click's focus reaches the page first
        s.xdotool("key", "Tab")
        wait_for(lambda: analysed() >= 100 or not s.title().startswith("Player statistics: "), 120,
                 "a hundred records analysed")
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
        top = headless["figures"]["players"][0]
        self.assertEqual(finished["table"]["chartPlayer"], "Charts of %s, %d games" % (top["name"], top["all"]["games"]),
                         "the charts show the final figures")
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

    def test_texts_follow_the_locale(self):
        cases = [("ja_JP.UTF-8", "ja", "プレイヤー", r"^完了：150件の牌譜（キャッシュから0件、解析150件）。$",
                  "成績統計：150件の牌譜", "グラフ"),
                 ("C.UTF-8", "en", "player", r"^Done: 150 records \(0 from the cache, 150 analysed\)\.$",
                  "Player statistics: 150 records", "Charts of ")]
        for lang, language, header, status, title, charts in cases:
            with self.subTest(lang=lang):
                s = self.session(lambda records: generate(records, 150, 12, players=40), lang)
                s.xdotool("windowsize", "--sync", s.window, 1000, 740)
                report = self.report(s, self.open_page(s), 120)
                self.assertClean(report, status)
                self.assertEqual(report["language"], language)
                self.assertEqual(report["title"], title)
                self.assertEqual(report["table"]["headers"][0], header)
                self.assertIn(charts, report["table"]["chartPlayer"])
                headless = self.headless(s)
                self.assertEqual(report["figures"], headless["figures"], "the same texts as stats.js in this locale")
                names = {y["name"] for p in report["figures"]["players"] for y in p["all"]["yaku"]}
                self.assertTrue(names)
                self.assertEqual({name.isascii() for name in names}, {language == "en"}, names)
                time.sleep(1)  # the charts follow the new size
                self.keep_screenshot(s, "stats-%s.png" % language)
                # The table, further down.
                self.scroll_to_the_table(s)
                self.keep_screenshot(s, "stats-%s-table.png" % language)
                s.close()

    def test_sorting_search_and_filters_through_mouse_and_keyboard(self):
        s = self.session(lambda records: generate(records, 300, 17, players=60))
        s.xdotool("windowsize", "--sync", s.window, 1000, 740)
        done = self.report(s, self.open_page(s), 120)
        self.assertClean(done, r"^Done: 300 records")
        players = len(done["figures"]["players"])
        self.assertGreater(players, 40)
        top = done["figures"]["players"][0]["name"]
        self.assertEqual(done["table"]["rows"][0][0], top, "most games first")
        self.assertEqual(done["table"]["chartPlayer"], "Charts of %s, %d games" % (top, done["figures"]["players"][0]["all"]["games"]),
                         "the charts show the final figures")
        self.assertEqual(done["table"]["shown"], "%d of %d players shown" % (players, players))

        places = self.scroll_to_the_table(s)["table"]["places"]

        def column(report, name):
            return [number(row[COLUMNS.index(name)]) for row in report["table"]["rows"]]

        # A click on a header sorts by it; Space on the header, which has
        # the focus now, turns the order.
        before = len(s.server.posts)
        self.click_at(s, places["headers"]["winRate"])
        by_rate = self.report(s, before, 20, "table", lambda r: r["table"]["sort"] == ["winRate", "descending"])
        rates = column(by_rate, "winRate")
        self.assertGreater(len(rates), 10, "the rows in view")
        self.assertEqual(rates, sorted(rates, reverse=True))
        before = len(s.server.posts)
        s.xdotool("key", "space")
        rising = self.report(s, before, 20, "table", lambda r: r["table"]["sort"] == ["winRate", "ascending"])
        self.assertEqual(column(rising, "winRate"), sorted(column(rising, "winRate")))
        self.assertLess(column(rising, "winRate")[0], rates[0])

        # The search box keeps the players whose name has the text typed.
        before = len(s.server.posts)
        self.click_at(s, places["search"])
        s.xdotool("type", "--delay", 20, "DORA")
        found = self.report(s, before, 20, "table", lambda r: r["table"]["filter"]["search"] == "DORA")
        names = [row[0] for row in found["table"]["rows"]]
        expected = [p["name"] for p in done["figures"]["players"] if "dora" in p["name"].lower()]
        self.assertTrue(expected)
        self.assertEqual(sorted(names), sorted(expected))
        self.assertEqual(found["table"]["shown"], "%d of %d players shown" % (len(expected), players))

        # The minimum games, typed after a Tab from the search box.
        before = len(s.server.posts)
        s.xdotool("key", "Tab")
        s.xdotool("key", "ctrl+a")
        s.xdotool("type", "--delay", 20, "3")
        least = self.report(s, before, 20, "table", lambda r: r["table"]["filter"]["minGames"] == 3)
        games = {p["name"]: p["all"]["games"] for p in done["figures"]["players"]}
        kept = [row[0] for row in least["table"]["rows"]]
        self.assertEqual(sorted(kept), sorted(n for n in expected if games[n] >= 3))
        self.assertTrue(all(int(row[1]) >= 3 for row in least["table"]["rows"]))

        # A click on a row charts that player.
        chosen = least["table"]["rows"][-1][0]
        before = len(s.server.posts)
        self.click_at(s, least["table"]["places"]["rows"][-1])
        charted = self.report(s, before, 20, "table", lambda r: chosen in r["table"]["chartPlayer"])
        self.assertRegex(charted["table"]["chartPlayer"], r"^Charts of %s, %d games$" % (re.escape(chosen),
                                                                                         games[chosen]))
        self.keep_screenshot(s, "stats-table-filtered.png")
        self.assertIsNone(s.client.process.poll())

    def test_rating_chart_and_a_range_kept_for_the_next_opening(self):
        s = self.session(lambda records: generate(records, 400, 19, players=4))
        s.xdotool("windowsize", "--sync", s.window, 1000, 740)
        done = self.report(s, self.open_page(s), 120)
        self.assertClean(done, r"^Done: 400 records")
        self.assertEqual(done["table"]["range"], {})
        self.assertGreater(done["ink"]["ratingChart"], 2000, "the rating chart is drawn")
        top = done["figures"]["players"][0]
        history = top["history"]
        rank = lambda dan: ["Novice"] + ["%d kyu" % k for k in range(9, 0, -1)] + \
            ["%d dan" % d for d in range(1, 11)] + ["Top rank"]  # noqa: E731
        names = rank(0)
        self.assertEqual(done["table"]["rankSummary"], "Rank now %s, highest %s · rating now %s, highest %s" % (
            names[history[-1][1]], names[max(e[1] for e in history)], history[-1][2], max(e[2] for e in history)))
        self.keep_screenshot(s, "stats-rating.png")

        # One click on "Last 50": every figure follows, and the choice is
        # kept when the page is opened again.
        before = len(s.server.posts)
        self.click_at(s, done["table"]["places"]["range"][1])
        last = self.report(s, before, 30, "table", lambda r: r["table"]["range"] == {"last": 50})
        self.assertEqual(last["table"]["rangePressed"], ["false", "true", "false", "false", "false"])
        self.assertEqual(last["table"]["chartPlayer"], "Charts of %s, 50 games" % top["name"])
        self.assertEqual([c[0] for c in last["table"]["changeCosts"]], ["range"])
        self.keep_screenshot(s, "stats-last-50.png")
        again = self.report(s, self.open_page(s), 120)
        self.assertEqual(again["table"]["range"], {"last": 50})
        mine = next(p for p in again["figures"]["players"] if p["name"] == top["name"])
        self.assertEqual(mine["history"], history[-50:])
        self.assertLess(again["figures"]["records"], done["figures"]["records"])
        self.assertIsNone(s.client.process.poll())


if __name__ == "__main__":
    gui_support.main()
