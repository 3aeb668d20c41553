#!/usr/bin/env python3
"""The toolbar in the client's window under Xvfb: its picture in both
layouts, every button and menu item clicked, the pages shown and the
settings written, the tooltips.

usage: toolbar_gui.py BIN_DIR STATUSBAR_RENDER [unittest arguments, e.g. ToolbarGui.test_home_menus]
"""
import os
import subprocess
import unittest

import gui_support
from gui_support import Image, Session, wait_for

CONFIG = "[LOG]\nPATH={records}\n"
PAGES = {"/0/": "<title>Game</title>game", "/1/script/": "<title>Script</title>script",
         "/a.html": "<title>A</title>a", "/b.html": "<title>B</title>b"}
HERE = os.path.dirname(os.path.abspath(__file__))
# The menu's items by their place among its lines of text.
USE_AS_HOME, OPEN_STANDARD, OPEN_STATS = 0, 1, 2


class ToolbarGui(unittest.TestCase):
    def start(self, pages, **options):
        session = Session(self, pages, **options)
        self.addCleanup(session.close)
        return session

    def layout(self, s, mode):
        """The toolbar drawn alone by the client's code: its items' boxes and its picture."""
        picture = os.path.join(s.tmp, "toolbar-%s.ppm" % mode)
        helper = os.path.join(os.path.dirname(gui_support.RENDER), "toolbar-layout")
        done = subprocess.run([helper, mode, picture], env=s.env, capture_output=True, text=True, timeout=30)
        self.assertEqual(done.returncode, 0, done.stderr)
        boxes = {}
        for line in done.stdout.splitlines():
            name, *numbers = line.split()
            boxes.setdefault(name, []).append(tuple(map(int, numbers)))
        with open(picture, "rb") as ppm:
            return boxes, Image(ppm.read())

    def toolbar_shown(self, s, reference):
        """Whether the window's top-left shows the toolbar as drawn alone."""
        x, y, _, _ = s.geometry()
        shot = s.screenshot()
        background = reference.pixel(reference.width - 1, reference.height - 1)
        shown = shot.ink(x, y, reference.width, reference.height, background)
        wanted = reference.ink(0, 0, reference.width, reference.height, background)
        return len(wanted) > 100 and len(shown ^ wanted) <= len(wanted) // 50

    def keep_picture(self, s, name, width):
        """The window's strip saved beside the test's results for a person to look at."""
        x, y, _, _ = s.geometry()
        subprocess.run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (width, 24, x, y),
                        os.path.join(os.getcwd(), name)], env=s.env, check=True, timeout=30)

    def click_box(self, s, box):
        bx, by, bw, bh = box
        s.click(bx + bw // 2, by + bh // 2)

    def popup(self, s, before):
        """The window that opened since `before` (the list of the client's visible windows)."""
        def opened():
            now = s.xdotool("search", "--onlyvisible", "--pid", s.client.pid, check=False).split()
            new = [w for w in now if w not in before and s.geometry(w)[3] > 1]
            return new[-1] if new else None
        return wait_for("a window to open", opened, timeout=10)

    def client_windows(self, s):
        return s.xdotool("search", "--onlyvisible", "--pid", s.client.pid, check=False).split()

    def text_lines(self, s, window):
        """The vertical middles (screen rows) of the lines of text in a window: a menu's items."""
        x, y, width, height = s.geometry(window)
        shot = s.screenshot()
        # Inside the window's border.
        x, y, width, height = x + 4, y + 4, width - 8, height - 8
        rows = sorted({py for _, py in shot.ink(x, y, width, height, shot.pixel(x, y))})
        lines, start = [], None
        for previous, row in zip([None] + rows, rows):
            if previous is None or row > previous + 1:
                if start is not None:
                    lines.append(y + (start + previous) // 2)
                start = row
        if start is not None:
            lines.append(y + (start + rows[-1]) // 2)
        return lines

    def choose(self, s, boxes, button, index, count):
        """Opens `button`'s menu with its arrow, checks it has `count` items, and clicks the one at `index`."""
        x, y, _, _ = s.geometry()
        before = self.client_windows(s)
        self.click_box(s, boxes[button + ".arrow"][0])
        menu = self.popup(s, before)
        mx, my, mw, mh = s.geometry(menu)
        item = boxes[button][0]
        # Under the drop-down button, at its bottom-left corner.
        self.assertLessEqual(abs(mx - (x + item[0])), 2, "menu x")
        self.assertLessEqual(abs(my - (y + item[1] + item[3])), 2, "menu y")
        lines = wait_for("the menu's %d items drawn" % count, lambda: (lambda l: l if len(l) == count else None)(
            self.text_lines(s, menu)), timeout=10, step=0.3)
        s.xdotool("mousemove", "--sync", mx + mw // 2, lines[index])
        s.xdotool("click", 1)
        wait_for("the menu to close", lambda: menu not in self.client_windows(s), timeout=10)

    def test_buttons_tooltips_and_picture(self):
        s = self.start(PAGES, config=CONFIG)
        s.wait_title("Game")
        boxes, reference = self.layout(s, "game")
        names = [name for name in boxes if name != "toolbar"]
        self.assertEqual(names, ["BACK", "NEXT", "REFRESH", "separator", "GAME", "GAME.arrow", "HOME",
                                 "HOME.arrow"])
        self.assertEqual(len(boxes["separator"]), 3)
        width, height = boxes["toolbar"][0]
        self.assertEqual(height, 22)
        self.assertEqual(width, sum(b[2] for b in boxes["separator"][-1:]) + boxes["separator"][-1][0],
                         "the bar ends at its last separator's right edge")
        s.xdotool("mousemove", "--window", s.window, 300, 300)
        wait_for("the window's toolbar as drawn alone", lambda: self.toolbar_shown(s, reference), step=0.3)
        self.keep_picture(s, "toolbar-game.png", width + 60)

        s.type_address(s.server.url("/a.html"))
        s.wait_title("A")
        s.type_address(s.server.url("/b.html"))
        s.wait_title("B")
        self.click_box(s, boxes["BACK"][0])
        s.wait_title("A")
        self.click_box(s, boxes["NEXT"][0])
        s.wait_title("B")
        loads = s.server.paths().count("/b.html")
        self.click_box(s, boxes["REFRESH"][0])
        wait_for("the page loaded again", lambda: s.server.paths().count("/b.html") == loads + 1)
        s.wait_title("B")
        game, home = boxes["GAME"][0], boxes["HOME"][0]
        s.click(home[0] + 10, home[1] + home[3] // 2)
        s.wait_title("Script")
        s.click(game[0] + 10, game[1] + game[3] // 2)
        s.wait_title("Game")

        # A tooltip over a button, none over a separator.
        tips = {}
        for name in ("BACK", "REFRESH"):
            s.xdotool("mousemove", "--window", s.window, 300, 300)
            before = self.client_windows(s)
            bx, by, bw, bh = boxes[name][0]
            s.xdotool("mousemove", "--window", s.window, bx + bw // 2, by + bh // 2)
            tips[name] = s.geometry(self.popup(s, before))
            self.assertGreaterEqual(tips[name][1], s.geometry()[1] + by + bh // 2, "below the pointer")
        self.assertGreater(tips["REFRESH"][2], tips["BACK"][2], "REFRESH is the longer text")
        s.xdotool("mousemove", "--window", s.window, 300, 300)
        wait_for("the tooltip gone", lambda: len(self.client_windows(s)) == 1, timeout=10)
        sx, sy, sw, sh = boxes["separator"][1]
        s.xdotool("mousemove", "--window", s.window, sx + sw // 2, sy + sh // 2)
        with self.assertRaises(AssertionError):
            wait_for("a tooltip", lambda: len(self.client_windows(s)) > 1, timeout=2)

    def test_home_menus(self):
        config = CONFIG + "[STATUS]\nSCRIPT_HOME=http://{host}/b.html\n"
        s = self.start(PAGES, config=config)
        s.wait_title("Game")
        boxes, _ = self.layout(s, "game")
        stored_script_home = s.server.url("/b.html")
        # A typed address, not visited, is stored as typed; the page stays.
        typed = s.server.url("/typed-not-visited")
        _, _, width, _ = s.geometry()
        s.click(width // 2, 10)
        s.xdotool("key", "ctrl+a")
        s.xdotool("type", "--delay", 5, typed)
        self.choose(s, boxes, "GAME", USE_AS_HOME, 2)
        wait_for("GAME_HOME stored", lambda: self.setting(s, "STATUS", "GAME_HOME") == typed)
        self.assertEqual(s.title(), "Game")
        self.assertNotIn("/typed-not-visited", s.server.paths())

        # The standard script page, whatever SCRIPT_HOME holds; the setting stays.
        self.choose(s, boxes, "HOME", OPEN_STANDARD, 3)
        s.wait_title("Script")
        self.assertEqual(self.setting(s, "STATUS", "SCRIPT_HOME"), stored_script_home)
        # HOME's main part opens the stored home.
        home = boxes["HOME"][0]
        s.click(home[0] + 10, home[1] + home[3] // 2)
        s.wait_title("B")
        self.choose(s, boxes, "GAME", OPEN_STANDARD, 2)
        s.wait_title("Game")
        self.assertEqual(self.setting(s, "STATUS", "GAME_HOME"), typed)
        # The page shown becomes HOME's home.
        self.choose(s, boxes, "HOME", USE_AS_HOME, 3)
        wait_for("SCRIPT_HOME stored", lambda: self.setting(s, "STATUS", "SCRIPT_HOME") == s.server.url("/0/"))
        # Escape chooses nothing.
        before = self.client_windows(s)
        self.click_box(s, boxes["GAME.arrow"][0])
        self.popup(s, before)
        s.xdotool("key", "Escape")
        wait_for("the menu to close", lambda: self.client_windows(s) == before, timeout=10)
        self.assertEqual(self.setting(s, "STATUS", "GAME_HOME"), typed)
        self.assertEqual(s.title(), "Game")
        # HOME's menu also opens the client's statistics page.
        self.choose(s, boxes, "HOME", OPEN_STATS, 3)
        s.wait_title("Player statistics")

    def test_analyzer_layout(self):
        s = self.start(PAGES, config="", program="logana", in_data_folder=True)
        s.wait_title("Script")
        boxes, reference = self.layout(s, "analyzer")
        self.assertEqual([name for name in boxes if name != "toolbar"],
                         ["BACK", "NEXT", "REFRESH", "separator", "HOME", "HOME.arrow"])
        width, height = boxes["toolbar"][0]
        game_width, _ = self.layout(s, "game")[0]["toolbar"][0]
        self.assertLess(width, game_width)
        s.xdotool("mousemove", "--window", s.window, 300, 300)
        wait_for("the window's toolbar as drawn alone", lambda: self.toolbar_shown(s, reference), step=0.3)
        self.keep_picture(s, "toolbar-analyzer.png", width + 60)
        # The address box starts right after the bar: its white inside, the bar's background before it.
        x, y, _, _ = s.geometry()
        shot = s.screenshot()
        self.assertEqual(shot.pixel(x + width + 4, y + 10), (255, 255, 255))
        self.assertNotEqual(shot.pixel(x + width - 2, y + 10), (255, 255, 255))
        s.type_address(s.server.url("/a.html"))
        s.wait_title("A")
        self.choose(s, boxes, "HOME", OPEN_STANDARD, 3)
        s.wait_title("Script")

    @staticmethod
    def setting(s, section, key):
        """A value of config.ini, or None."""
        try:
            with open(os.path.join(s.data, "config.ini"), encoding="utf-8") as text:
                lines = text.read().splitlines()
        except FileNotFoundError:
            return None
        current = None
        for line in lines:
            if line.startswith("[") and line.endswith("]"):
                current = line[1:-1].upper()
            elif current == section and "=" in line:
                name, value = line.split("=", 1)
                if name.strip().upper() == key:
                    return value.strip()
        return None


if __name__ == "__main__":
    gui_support.main()
