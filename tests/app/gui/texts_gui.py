#!/usr/bin/env python3
"""The window's own texts in the locale's language: the notification icon's
menu (gettext, po/) under a Japanese and an English locale, its items
clicked by their labels through the test's tray on a private session bus.

usage: texts_gui.py BIN_DIR STATUSBAR_RENDER [unittest arguments, e.g. TextsGui.test_icon_menu_speaks_the_locales_language]
"""
import unittest

import gui_support
from gui_support import Session, wait_for
from notify_gui import CONFIG, Bus
from stats_gui import locale


class TextsGui(unittest.TestCase):
    def test_icon_menu_speaks_the_locales_language(self):
        cases = [("ja_JP.UTF-8", "元のサイズに戻す", "閉じる"), ("C.UTF-8", "Restore", "Close")]
        for lang, restore, close in cases:
            with self.subTest(lang=lang):
                bus = Bus(self, "--notifications", "--watcher")
                s = Session(self, {"/0/": "<title>Game</title>"}, settings=CONFIG, bus=bus.address, env=locale(lang))
                self.addCleanup(s.close)
                s.wait_title("Game")
                bus.next("item")
                # The tray finds each item by its label.
                s.xdotool("windowunmap", "--sync", s.window)
                bus.send("click " + restore)
                wait_for(lambda: s.window in s.xdotool("search", "--onlyvisible", "--pid", s.client.process.pid).split(),
                         10, "the window restored by %r" % restore)
                bus.send("click " + close)
                wait_for(lambda: s.client.process.poll() is not None, 15, "the client closed by %r" % close)
                self.assertEqual(s.client.process.returncode, 0)


if __name__ == "__main__":
    gui_support.main()
