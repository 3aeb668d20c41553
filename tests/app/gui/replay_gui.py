#!/usr/bin/env python3
"""The game list and the replay viewer in the client's web view under Xvfb:
a game opened from the list by a click, moved through with the keys and the
slider, and the table shown at a win, at a draw, at a riichi, after calls,
in a three-player game, in a narrow window, whole in the window's first size
and larger in a larger window (the pictures are kept beside the test's
results).

usage: replay_gui.py BIN_DIR STATUSBAR_RENDER [unittest arguments, e.g. ReplayGui.test_list_keys_and_slider]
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
import review_e2e  # the hand-written records of the headless tests

HERE = os.path.dirname(os.path.abspath(__file__))
HEADLESS = os.path.join(HERE, "..", "e2e", "replay_headless.js")
STEP = re.compile(r"^Replay: (.+), step (\d+)/(\d+)$")
THREE = review_e2e.three_player_nuki()


def prepare(records):
    subprocess.run([os.path.join(gui_support.BIN, "balvek-recgen"), records, "--games", "30", "--seed", "3"],
                   check=True, capture_output=True, timeout=300)
    folder = os.path.join(records, "log", "201102")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, THREE[0] + ".mjlog"), "wb") as out:
        out.write(gzip.compress(THREE[1].encode("utf-8")))


class ReplayGui(unittest.TestCase):
    def session(self):
        s = Session(self, {"/0/": "<title>Service</title>"}, settings={"LOG": {"PATH": "{records}"}},
                    before_start=prepare)
        self.addCleanup(s.close)
        s.wait_title("Service")
        return s

    def resize(self, s, width, height):
        s.xdotool("windowsize", "--sync", s.window, width, height)
        time.sleep(0.5)

    def keep_picture(self, s, name):
        """The window saved beside the test's results, for a person to look at."""
        x, y, width, height = s.geometry()
        s.xvfb.save(os.path.join(os.getcwd(), name), x, y, width, height)

    def step(self, s):
        """The round, step and steps the title names; ("", 0, 0) while it names none."""
        match = STEP.match(s.title())
        return (match.group(1), int(match.group(2)), int(match.group(3))) if match else ("", 0, 0)

    def key(self, s, key, step):
        """Presses `key` and waits for the title to show step `step`."""
        s.xdotool("key", key)
        wait_for(lambda: self.step(s)[1] == step, 10, "step %d after %s (now %r)" % (step, key, s.title()))

    def find(self, s, color, near=24):
        """The window points of about `color`, as (x, y)."""
        rows = s.window_pixels()
        return [(x, y) for y, row in enumerate(rows) for x, p in enumerate(row)
                if all(abs(p[i] - color[i]) <= near for i in range(3))]

    def headless(self, s, name):
        done = subprocess.run([os.path.join(gui_support.BIN, "balvek-script"), "--quiet", "--record-folder",
                               s.records, HEADLESS, name],
                              env=dict(os.environ, XDG_DATA_HOME=os.path.join(s.tmp, "headless")),
                              capture_output=True, text=True, timeout=120)
        self.assertEqual(done.returncode, 0, done.stderr)
        return json.loads(done.stdout)

    def open_record(self, s, name):
        s.type_address("balvek://app/replay/?record=" + name.replace("&", "%26"))
        wait_for(lambda: self.step(s)[1] == 1, 30, "the record shown (now %r)" % s.title())
        # The click into the address box left the focus there; the page takes the keys after a click on it.
        s.click(s.geometry()[2] - 30, s.geometry()[3] // 2)

    def test_list_keys_and_slider(self):
        s = self.session()
        self.resize(s, 1000, 740)
        s.type_address("balvek://app/games/")
        wait_for(lambda: s.title() == "My games: 31 games", 120, "the list (now %r)" % s.title())
        time.sleep(0.5)
        self.keep_picture(s, "games-list.png")
        # The first "Open" link: the first point of the link colour.
        links = self.find(s, (0, 0, 238), near=30)
        self.assertTrue(links, "a link is shown")
        s.click(*min(links, key=lambda p: (p[1], p[0])))
        wait_for(lambda: self.step(s)[1] == 1, 30, "the viewer (now %r)" % s.title())
        first_round, _, total = self.step(s)
        self.assertGreater(total, 50)
        s.click(s.geometry()[2] - 30, s.geometry()[3] // 2)
        self.key(s, "Right", 2)
        self.key(s, "Left", 1)
        self.key(s, "End", total)
        self.key(s, "Home", 1)
        s.xdotool("key", "Next")  # PageDown
        wait_for(lambda: self.step(s)[1] > 1, 10, "the next round")
        second_round, second_at, _ = self.step(s)
        self.assertNotEqual(second_round, first_round)
        self.key(s, "Prior", 1)  # PageUp
        self.keep_picture(s, "replay-start.png")

        # The slider: at the end its track is the accent colour all along;
        # a click in its middle shows the middle of the game.
        self.key(s, "End", total)
        time.sleep(0.3)
        points = self.find(s, (53, 132, 228), near=40)
        by_row = {}
        for x, y in points:
            by_row.setdefault(y, []).append(x)
        y, xs = max(by_row.items(), key=lambda item: len(item[1]))
        self.assertGreater(len(xs), 200, "the slider's track")
        s.click((min(xs) + max(xs)) // 2, y)
        wait_for(lambda: abs(self.step(s)[1] - total / 2) < total / 10, 10,
                 "the middle of the game (now %r)" % s.title())
        self.assertIsNone(s.client.process.poll())

    def test_win_draw_three_players_and_a_narrow_window(self):
        s = self.session()
        self.resize(s, 1000, 740)
        # A generated record with a round won and a round drawn before its last.
        names = sorted(os.path.basename(f)[:-len(".mjlog")] for f in review_e2e.analyzer_e2e.record_files(s.records))
        for name in names:
            seen = self.headless(s, name)
            ends = [(r, seen["events"][at - 1]) for r, at in enumerate(seen["rounds"]) if r > 0]
            win = next((r for r, e in ends if e == "agari"), None)
            draw = next((r for r, e in ends if e == "ryuukyoku"), None)
            if win and draw:
                break
        else:
            self.fail("no record with a win and a draw")
        self.open_record(s, name)
        for round_after, picture in ((win, "replay-win.png"), (draw, "replay-draw.png")):
            self.key(s, "Home", 1)
            for r in range(1, round_after + 1):
                self.key(s, "Next", seen["rounds"][r] + 1)
            self.key(s, "Left", seen["rounds"][round_after])
            time.sleep(0.5)
            self.keep_picture(s, picture)

        self.open_record(s, THREE[0])
        _, _, total = self.step(s)
        self.keep_picture(s, "replay-three-players.png")
        self.key(s, "End", total)
        time.sleep(0.5)
        self.keep_picture(s, "replay-three-players-win.png")

        self.resize(s, 560, 740)
        self.key(s, "Home", 1)
        self.key(s, "Right", 2)
        time.sleep(0.5)
        self.keep_picture(s, "replay-narrow.png")
        self.assertIsNone(s.client.process.poll())

    def table_box(self, s):
        """The table's square in the window (its green cloth): x, y, width, height."""
        cloth = self.find(s, (45, 107, 69), near=6)
        xs, ys = [x for x, _ in cloth], [y for _, y in cloth]
        return min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1

    def test_riichi_calls_and_the_table_at_each_size(self):
        s = self.session()
        names = sorted(os.path.basename(f)[:-len(".mjlog")] for f in review_e2e.analyzer_e2e.record_files(s.records))
        for name in names:
            seen = self.headless(s, name)
            events = seen["events"]
            if "reach" in events and sum(1 for m in seen["melds"] if m[2]) >= 3:
                break
        else:
            self.fail("no record with a riichi and calls")
        self.open_record(s, name)
        # The window as the client opens it: the whole table in view.
        x, y, width, height = self.table_box(s)
        window = s.geometry()
        self.assertGreaterEqual(min(width, height), 19 * 20, "tiles of 20 pixels at least")
        self.assertLessEqual(abs(width - height), 2, "a square")
        self.assertLess(x + width, window[2])
        self.assertLess(y + height, window[3] - 20, "above the status bar")
        # The riichi discard, turned on its side.
        riichi = events.index("reach") + 1
        s.xdotool("key", "--repeat", str(riichi), "--delay", "30", "Right")
        wait_for(lambda: self.step(s)[1] == riichi + 1, 20, "the riichi discard (now %r)" % s.title())
        time.sleep(0.5)
        self.keep_picture(s, "replay-riichi.png")
        # The last call of the round with the most calls, seen by every seat.
        calls = [at for at, e in enumerate(events) if e == "naki"]
        round_of = lambda at: sum(1 for r in seen["rounds"] if r <= at)  # noqa: E731
        busiest = max(set(map(round_of, calls)), key=lambda r: sum(1 for at in calls if round_of(at) == r))
        last_call = max(at for at in calls if round_of(at) == busiest)
        self.key(s, "End", seen["steps"])
        s.xdotool("key", "--repeat", str(seen["steps"] - 1 - last_call), "--delay", "30", "Left")
        wait_for(lambda: self.step(s)[1] == last_call + 1, 20, "the last call (now %r)" % s.title())
        time.sleep(0.5)
        self.keep_picture(s, "replay-calls.png")
        # A larger window draws a larger table.
        self.resize(s, 1000, 740)
        wait_for(lambda: self.table_box(s)[2] > width * 1.2, 10, "a larger table")
        self.keep_picture(s, "replay-large.png")
        self.assertIsNone(s.client.process.poll())


if __name__ == "__main__":
    gui_support.main()
