#!/usr/bin/env python3
"""The hand calculator (balvek://app/hand/) in the client's web view under
Xvfb, used with the keyboard alone once the page has the focus: a hand
typed, made complete, its dora changed, a checkbox toggled with Space; then
the same page in Japanese, opened with a hand in its address (as the
replay viewer's "Open this hand" does). The page's title tells its state;
the pictures are kept beside the test's results.

usage: hand_gui.py BIN_DIR STATUSBAR_RENDER [unittest arguments, e.g. HandGui.test_hand_calculator_by_keyboard]
"""
import os
import time
import unittest

import gui_support
from gui_support import Session, wait_for
from stats_gui import locale


class HandGui(unittest.TestCase):
    def session(self, lang):
        s = Session(self, {"/0/": "<title>Service</title>"}, settings={"LOG": {"PATH": "{records}"}},
                    env=locale(lang))
        self.addCleanup(s.close)
        s.wait_title("Service")
        s.xdotool("windowsize", "--sync", s.window, 1000, 760)
        return s

    def keep_picture(self, s, name):
        """The window saved beside the test's results, once the page's heading is drawn."""
        x, y, width, height = s.geometry()
        wait_for(lambda: any(sum(p) < 200 for row in s.xvfb.pixels(x + 10, y + 40, 200, 30) for p in row), 20,
                 "the page drawn")
        s.xvfb.save(os.path.join(os.getcwd(), name), x, y, width, height)

    def title_is(self, s, title, timeout=20):
        wait_for(lambda: s.title() == title, timeout, "the title %r (now %r)" % (title, s.title()))

    def keys(self, s, *keys):
        for key in keys:
            s.xdotool("key", key)

    def test_hand_calculator_by_keyboard(self):
        s = self.session("C.UTF-8")
        s.type_address("balvek://app/hand/")
        self.title_is(s, "Hand calculator: no hand", 40)
        # A click on the page's heading gives it the keys; the hand's box is the next stop.
        s.click(40, 50)
        self.keys(s, "Tab")
        s.xdotool("type", "--delay", 20, "23456m234p567s88s")
        self.title_is(s, "Hand calculator: ready, 3 waits")
        self.keep_picture(s, "hand-ready.png")
        # The fourth 4m: pinfu and tanyao, seat east (the dealer): 2900 claimed, 1300 all drawn.
        s.xdotool("type", "--delay", 20, "4m")
        self.title_is(s, "Hand calculator: complete, ron 2900, tsumo 3900")
        # Round wind, seat wind, then the dora indicators: 2m makes 3m dora.
        self.keys(s, "Tab", "Tab", "Tab")
        s.xdotool("type", "--delay", 20, "2m")
        self.title_is(s, "Hand calculator: complete, ron 5800, tsumo 7800")
        # Ura, riichi, then Space on ippatsu does nothing without riichi.
        self.keys(s, "Tab", "Tab", "Tab", "space")
        time.sleep(0.5)
        self.assertEqual(s.title(), "Hand calculator: complete, ron 5800, tsumo 7800")
        # Back to the riichi list (Shift+Tab) and one down: riichi, and with it ippatsu (mangan, haneman).
        self.keys(s, "shift+Tab", "Down")
        self.title_is(s, "Hand calculator: complete, ron 12000, tsumo 18000")
        time.sleep(0.5)
        self.keep_picture(s, "hand-complete.png")
        # Back to the hand (ura, dora, seat wind, round wind, hand): a wrong hand says what is wrong.
        self.keys(s, "shift+Tab", "shift+Tab", "shift+Tab", "shift+Tab", "shift+Tab", "End", "x")
        self.title_is(s, "Hand calculator: no hand")
        self.assertIsNone(s.client.process.poll())

    def test_hand_calculator_in_japanese_from_an_address(self):
        s = self.session("ja_JP.UTF-8")
        s.type_address("balvek://app/hand/?hand=123m406p789s11z22z2z&seat=2&riichi=1&dora=3p")
        # Riichi, dora 4p and a red 5p: 3 han 40 fu claimed (a south triplet off the next seat).
        self.title_is(s, "点数計算: 和了 ロン5200 ツモ8000", 40)
        s.click(s.geometry()[2] - 30, s.geometry()[3] - 60)
        self.keep_picture(s, "hand-japanese.png")
        self.assertIsNone(s.client.process.poll())


if __name__ == "__main__":
    gui_support.main()
