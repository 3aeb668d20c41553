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
from gui_support import Session, ink, ppm_rows, wait_for

CONFIG = {"LOG": {"PATH": "{records}"}}
PAGES = {"/0/": "<title>Game</title>game", "/1/script/": "<title>Script</title>script",
         "/a.html": "<title>A</title>a", "/b.html": "<title>B</title>b"}
# The menu's items by their place among its lines of text.
USE_AS_HOME, OPEN_STANDARD, OPEN_STATS, OPEN_GAMES, OPEN_HAND = 0, 1, 2, 3, 4
AWAY = (300, 300)  # a place in the web view, where the pointer touches no button


class ToolbarGui(unittest.TestCase):
    def start(self, pages, **options):
        session = Session(self, pages, **options)
        self.addCleanup(session.close)
        return session

    def layout(self, s, mode):
        """The toolbar drawn alone by the client's code: its items' boxes by name, and its picture."""
        picture = os.path.join(s.tmp, "toolbar-%s.ppm" % mode)
        helper = os.path.join(os.path.dirname(gui_support.RENDER), "toolbar-layout")
        done = subprocess.run([helper, mode, picture], env=dict(os.environ, DISPLAY=s.xvfb.display),
                              capture_output=True, text=True, timeout=30)
        self.assertEqual(done.returncode, 0, done.stderr)
        boxes = {}
        for line in done.stdout.splitlines():
            name, *numbers = line.split()
            boxes.setdefault(name, []).append(tuple(map(int, numbers)))
        with open(picture, "rb") as ppm:
            return boxes, ppm_rows(ppm.read())

    def toolbar_shown(self, s, reference):
        """Whether the window's top-left shows the toolbar as drawn alone."""
        x, y, _, _ = s.geometry()
        background = reference[-1][-1]
        shown = ink(s.xvfb.pixels(x, y, len(reference[0]), len(reference)), background)
        wanted = ink(reference, background)
        return len(wanted) > 100 and len(shown ^ wanted) <= len(wanted) // 50

    def keep_picture(self, s, name, width):
        """The window's strip saved beside the test's results, for a person to look at."""
        x, y, _, _ = s.geometry()
        s.xvfb.save(os.path.join(os.getcwd(), name), x, y, width, 24)

    def click_box(self, s, box):
        bx, by, bw, bh = box
        s.click(bx + bw // 2, by + bh // 2)

    def point_at(self, s, x, y):
        s.xdotool("mousemove", "--sync", "--window", s.window, x, y)

    def popup(self, s, before, timeout=10):
        """The geometry of a window that opened on the screen since `before` (the visible windows then).
        GTK keeps helper windows off the screen's edge; they do not count."""
        def opened():
            new = [geometry for window, geometry in s.xvfb.visible_windows().items()
                   if window not in before and geometry[0] + geometry[2] > 0 and geometry[1] + geometry[3] > 0]
            return new[-1] if new else None
        return wait_for(opened, timeout, "a window to open")

    def text_lines(self, s, menu):
        """The vertical middles (screen rows) of the lines of text in a menu: its items."""
        x, y, width, height = menu
        # Inside its border.
        rows = s.xvfb.pixels(x + 4, y + 4, width - 8, height - 8)
        inked = sorted({py for _, py in ink(rows, rows[0][0])})
        lines, start = [], None
        for previous, row in zip([None] + inked, inked):
            if previous is None or row > previous + 1:
                if start is not None:
                    lines.append(y + 4 + (start + previous) // 2)
                start = row
        if start is not None:
            lines.append(y + 4 + (start + inked[-1]) // 2)
        return lines

    def choose(self, s, boxes, button, index, count):
        """Opens `button`'s menu with its arrow, checks that it has `count`
        items and stands under the button, and clicks the item at `index`."""
        x, y, _, _ = s.geometry()
        before = s.xvfb.visible_windows()
        self.click_box(s, boxes[button + ".arrow"][0])
        menu = self.popup(s, before)
        item = boxes[button][0]
        # At the drop-down button's bottom-left corner.
        self.assertLessEqual(abs(menu[0] - (x + item[0])), 2, "menu x")
        self.assertLessEqual(abs(menu[1] - (y + item[1] + item[3])), 2, "menu y")
        lines = wait_for(lambda: (lambda found: found if len(found) == count else None)(self.text_lines(s, menu)),
                         10, "the menu's %d items drawn" % count)
        s.xdotool("mousemove", "--sync", menu[0] + menu[2] // 2, lines[index])
        s.xdotool("click", 1)
        wait_for(lambda: menu not in s.xvfb.visible_windows().values(), 10, "the menu to close")

    def test_buttons_tooltips_and_picture(self):
        s = self.start(PAGES, settings=CONFIG)
        s.wait_title("Game")
        boxes, reference = self.layout(s, "game")
        self.assertEqual([name for name in boxes if name != "toolbar"],
                         ["BACK", "NEXT", "REFRESH", "separator", "GAME", "GAME.arrow", "HOME", "HOME.arrow"])
        self.assertEqual(len(boxes["separator"]), 3)
        width, height = boxes["toolbar"][0]
        last = boxes["separator"][-1]
        self.assertEqual((width, height), (last[0] + last[2], 22), "22 high, ending at its last separator")
        self.point_at(s, *AWAY)
        wait_for(lambda: self.toolbar_shown(s, reference), 15, "the window's toolbar as drawn alone")
        self.keep_picture(s, "toolbar-game.png", width + 60)

        s.type_address(s.url("/a.html"))
        s.wait_title("A")
        s.type_address(s.url("/b.html"))
        s.wait_title("B")
        self.click_box(s, boxes["BACK"][0])
        s.wait_title("A")
        self.click_box(s, boxes["NEXT"][0])
        s.wait_title("B")
        loads = s.server.count("/b.html")
        self.click_box(s, boxes["REFRESH"][0])
        wait_for(lambda: s.server.count("/b.html") == loads + 1, 15, "the page loaded again")
        s.wait_title("B")
        game, home = boxes["GAME"][0], boxes["HOME"][0]
        s.click(home[0] + 10, home[1] + home[3] // 2)
        s.wait_title("Script")
        s.click(game[0] + 10, game[1] + game[3] // 2)
        s.wait_title("Game")

        # A tooltip under the pointer over a button; none over a separator.
        # GTK shows every tooltip in one window, sized to the text shown.
        self.point_at(s, *AWAY)
        before = s.xvfb.visible_windows()
        bx, by, bw, bh = boxes["BACK"][0]
        self.point_at(s, bx + bw // 2, by + bh // 2)
        back = self.popup(s, before)
        self.assertGreater(back[1], s.geometry()[1] + by + bh // 2, "below the pointer")
        self.point_at(s, *AWAY)
        wait_for(lambda: back not in s.xvfb.visible_windows().values(), 10, "the tooltip gone")
        bx, by, bw, bh = boxes["REFRESH"][0]
        self.point_at(s, bx + bw // 2, by + bh // 2)
        wait_for(lambda: (lambda tip: tip and tip[2] > back[2])(self.popup(s, before)), 10,
                 "the longer tooltip of REFRESH")
        self.point_at(s, *AWAY)
        wait_for(lambda: len(s.xvfb.visible_windows()) <= len(before), 10, "the tooltip gone")
        before = s.xvfb.visible_windows()
        sx, sy, sw, sh = boxes["separator"][1]
        self.point_at(s, sx + sw // 2, sy + sh // 2)
        with self.assertRaises(AssertionError):
            self.popup(s, before, timeout=2)

    def test_home_menus(self):
        settings = dict(CONFIG, STATUS={"SCRIPT_HOME": "http://{host}/b.html"})
        # A usable record folder, empty: the client's own pages read it without a message box.
        s = self.start(PAGES, settings=settings, before_start=lambda records: os.makedirs(os.path.join(records, "log")))
        s.wait_title("Game")
        boxes, _ = self.layout(s, "game")
        stored_script_home = s.url("/b.html")
        self.assertEqual(s.client.setting("STATUS", "SCRIPT_HOME"), stored_script_home)
        # A typed address, not visited, is stored as typed; the page stays.
        typed = s.url("/typed-not-visited")
        s.click(s.geometry()[2] // 2, 10)
        s.xdotool("key", "ctrl+a")
        s.xdotool("type", "--delay", 5, typed)
        self.choose(s, boxes, "GAME", USE_AS_HOME, 2)
        wait_for(lambda: s.client.setting("STATUS", "GAME_HOME") == typed, 10, "GAME_HOME stored")
        self.assertEqual(s.title(), "Game")
        self.assertNotIn("/typed-not-visited", s.server.requests)

        # The standard script page, whatever SCRIPT_HOME holds; the setting stays.
        self.choose(s, boxes, "HOME", OPEN_STANDARD, 5)
        s.wait_title("Script")
        self.assertEqual(s.client.setting("STATUS", "SCRIPT_HOME"), stored_script_home)
        # HOME's main part opens the stored home.
        home = boxes["HOME"][0]
        s.click(home[0] + 10, home[1] + home[3] // 2)
        s.wait_title("B")
        self.choose(s, boxes, "GAME", OPEN_STANDARD, 2)
        s.wait_title("Game")
        self.assertEqual(s.client.setting("STATUS", "GAME_HOME"), typed)
        # The page shown becomes HOME's home.
        self.choose(s, boxes, "HOME", USE_AS_HOME, 5)
        wait_for(lambda: s.client.setting("STATUS", "SCRIPT_HOME") == s.url("/0/"), 10, "SCRIPT_HOME stored")
        # Escape chooses nothing.
        before = s.xvfb.visible_windows()
        self.click_box(s, boxes["GAME.arrow"][0])
        menu = self.popup(s, before)
        s.xdotool("key", "Escape")
        wait_for(lambda: menu not in s.xvfb.visible_windows().values(), 10, "the menu to close")
        self.assertEqual((s.client.setting("STATUS", "GAME_HOME"), s.title()), (typed, "Game"))
        # HOME's menu also opens the client's statistics page.
        self.choose(s, boxes, "HOME", OPEN_STATS, 5)
        wait_for(lambda: s.title().startswith("Player statistics"), 40, "the statistics page")
        # And the game list.
        self.choose(s, boxes, "HOME", OPEN_GAMES, 5)
        wait_for(lambda: s.title().startswith("My games"), 40, "the game list")
        # And the hand calculator.
        self.choose(s, boxes, "HOME", OPEN_HAND, 5)
        wait_for(lambda: s.title().startswith("Hand calculator"), 40, "the hand calculator")

    def test_analyzer_layout(self):
        s = self.start(PAGES, settings={"STATUS": {"SCRIPT_HOME": "http://{host}/1/script/"}}, program="logana",
                       in_data_folder=True)
        s.wait_title("Script")
        boxes, reference = self.layout(s, "analyzer")
        self.assertEqual([name for name in boxes if name != "toolbar"],
                         ["BACK", "NEXT", "REFRESH", "separator", "HOME", "HOME.arrow"])
        width, height = boxes["toolbar"][0]
        self.assertLess(width, self.layout(s, "game")[0]["toolbar"][0][0])
        self.point_at(s, *AWAY)
        wait_for(lambda: self.toolbar_shown(s, reference), 15, "the window's toolbar as drawn alone")
        self.keep_picture(s, "toolbar-analyzer.png", width + 60)
        # The address box starts right after the bar: its white inside, the bar's background before it.
        x, y, _, _ = s.geometry()
        row = s.xvfb.pixels(x, y + 10, width + 6, 1)[0]
        self.assertEqual(row[width + 4], (255, 255, 255))
        self.assertNotEqual(row[width - 2], (255, 255, 255))
        s.type_address(s.url("/a.html"))
        s.wait_title("A")
        self.choose(s, boxes, "HOME", OPEN_STANDARD, 5)
        s.wait_title("Script")


if __name__ == "__main__":
    gui_support.main()
