#!/usr/bin/env python3
"""The desktop client's window under Xvfb: layout, titles, the status bar,
new windows, the address box, the mouse's back and forward buttons, and the
start-up paths (record-folder question, analyzer-only start).

usage: window_gui.py BIN_DIR STATUSBAR_RENDER [unittest arguments, e.g. WindowGui.test_address_box]
"""
import os
import unittest

import gui_support
from gui_support import Session, wait_for

CONFIG = {"LOG": {"PATH": "{records}"}}
FULL_GREEN = ("<html><head><title>%s</title><style>html,body{margin:0;height:100%%;background:#00ff00}</style>"
              "</head><body></body></html>")
GREEN = (0, 255, 0)


class WindowGui(unittest.TestCase):
    def start(self, pages, **options):
        session = Session(self, pages, **options)
        self.addCleanup(session.close)
        return session

    def test_layout_minimum_size_and_resize(self):
        s = self.start({"/0/": FULL_GREEN % "Layout"}, settings=CONFIG)
        s.wait_title("Layout")
        self.assertEqual(s.geometry()[2:], (728, 620 + 47), "the web view gets 728 x 620")

        def layout_is(width, height):
            rows = s.window_pixels()
            if (len(rows[0]), len(rows)) != (width, height):
                return False
            green = [y for y in range(height) if rows[y][width // 2] == GREEN]
            # The page from row 27 to the 20-pixel status bar, the full width;
            # the separator's two lines at rows 23 and 24; the address box above.
            return (green and (green[0], green[-1], len(green)) == (27, height - 21, height - 47)
                    and rows[100][0] == GREEN and rows[100][width - 1] == GREEN
                    and rows[23][5] == (160, 160, 160) and rows[24][5] == (255, 255, 255)
                    and rows[10][width // 2] != GREEN)

        wait_for(lambda: layout_is(728, 667), 15, "strip, separator, web view from row 27 and the status bar")
        s.xdotool("windowsize", "--sync", s.window, 200, 150)
        wait_for(lambda: s.geometry()[2:] == (400, 400), 10, "the minimum size")
        s.xdotool("windowsize", "--sync", s.window, 600, 500)
        wait_for(lambda: s.geometry()[2:] == (600, 500), 10, "the new size")
        wait_for(lambda: layout_is(600, 500), 15, "the children laid out again")
        self.assertIsNone(s.client.process.poll())

    def test_titles_status_texts_and_the_mouse(self):
        long_title = "T" * 62 + "\u724c" + "x" * 40  # the character would end at byte 65
        pages = {
            "/0/": ("<html><head><title>Links</title><style>body{margin:0} a{display:block;width:300px;"
                    "height:200px;background:#00f}</style></head><body><a href='/1.html'>one</a></body></html>"),
            "/1.html": "<title>%s</title>page one" % long_title,
        }
        s = self.start(pages, settings=CONFIG)
        s.wait_title("Links")
        s.wait_status("", "")
        s.xdotool("mousemove", "--window", s.window, 100, 27 + 100)
        s.wait_status("", s.url("/1.html"))
        s.xdotool("mousemove", "--window", s.window, 500, 27 + 400)
        s.wait_status("", "")

        s.click(100, 27 + 100)
        s.wait_title("T" * 62)
        # Back and forward mouse buttons.
        s.xdotool("mousemove", "--window", s.window, 500, 400)
        s.xdotool("click", 8)
        s.wait_title("Links")
        s.xdotool("click", 9)
        s.wait_title("T" * 62)

        # Right-button presses are written to the log with the widget's type.
        def right_click(x, y):
            s.click(x, y, button=3)
            s.xdotool("key", "Escape")  # the context menu, which takes the next clicks while open
            wait_for(lambda: s.xdotool("search", "--onlyvisible", "--pid", s.client.process.pid).split() == [s.window],
                     10, "the context menu closed")

        right_click(500, 400)
        right_click(300, 10)
        # The lines may come a moment after the clicks (under load, after the menu's check).
        wanted = {"DISPID_NAVIGATECOMPLETE %s\r\n" % s.url("/1.html"), "msg=204 name=WebKitWebView\r\n",
                  "msg=204 name=GtkEntry\r\n"}
        wait_for(lambda: wanted <= set(s.log_lines()), 10, "the lines of the navigation and the right clicks")
        self.assertIsNone(s.client.process.poll())

    def test_new_windows_open_outside_after_a_click_or_are_blocked(self):
        pages = {
            "/0/": """<html><head><title>Popups</title><style>body{margin:0} a,button{display:block;height:100px}
</style><script>
window.open("/svc-open");  // the page's own: no click of the player's
for (let i = 0; i < 300; ++i) window.open("http://elsewhere.invalid/" + i);
document.title = "Opened";
</script></head><body>
<a href="/svc-blank" target="_blank" style="background:#f00">service</a>
<a href="http://elsewhere.invalid/blank" target="_blank" style="background:#00f">elsewhere</a>
<button onclick="window.open('/svc-click')" style="width:300px">open</button>
</body></html>""",
        }
        s = self.start(pages, settings=CONFIG)
        s.wait_title("Opened")
        s.wait_status("", "POPUP BLOCKED")

        s.xdotool("mousemove", "--window", s.window, 300, 27 + 150)
        s.wait_status("", "http://elsewhere.invalid/blank")
        s.xdotool("click", 1)
        s.wait_status("", "POPUP BLOCKED")
        s.click(300, 27 + 50)
        wait_for(lambda: s.url("/svc-blank") in s.opened_addresses(), 15,
                 "the service's target=_blank link in the default handler")
        s.click(150, 27 + 250)
        wait_for(lambda: s.url("/svc-click") in s.opened_addresses(), 15,
                 "the service's window.open after a click in the default handler")
        self.assertEqual(s.opened_addresses(), [s.url("/svc-blank"), s.url("/svc-click")])
        self.assertEqual(s.title(), "Opened", "the client stays on its page")
        self.assertEqual([p for p in s.server.requests if p.startswith("/svc")], [], "the client opens no window")
        self.assertIsNone(s.client.process.poll())

    def test_address_box(self):
        pages = {"/0/": "<title>First</title>one", "/2.html": "<title>Second</title>two"}
        s = self.start(pages, settings=CONFIG)
        s.wait_title("First")
        s.type_address(s.url("/2.html"))
        s.wait_title("Second")
        s.type_address("about:gobackward")
        s.wait_title("First")
        s.type_address("about:goforward")
        s.wait_title("Second")
        before = s.server.requests.count("/2.html")
        s.type_address("about:refresh")
        wait_for(lambda: s.server.requests.count("/2.html") == before + 1, 15, "the page loaded again")
        s.type_address("<title>Typed</title><p>typed html</p>")
        s.wait_title("Typed")
        s.type_address("about:blank")
        s.wait_title("about:blank")
        s.type_address(s.server.host + "/0/")  # no scheme: an HTTP address
        s.wait_title("First")
        # The line may come a moment after the title; clients of other tests
        # on the machine may log too.
        last = "DISPID_NAVIGATECOMPLETE %s\r\n" % s.url("/0/")
        completes = lambda: [l for l in s.log_lines() if l.startswith("DISPID_NAVIGATECOMPLETE %s" % s.url("/"))]
        wait_for(lambda: completes()[-1:] == [last], 10, "the last navigation's line")

    def test_first_start_on_a_fresh_account_asks_for_the_record_folder(self):
        s = self.start({"/0/": "<title>Game</title>game"}, fresh_account=True)
        home = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(s.data)))))
        s.focus_dialog("牌譜保存フォルダ")
        for level in (home, os.path.join(home, ".local"), os.path.join(home, ".local", "share")):
            self.assertEqual(os.stat(level).st_mode & 0o777, 0o700, level)
        self.assertTrue(os.path.isdir(s.data))
        s.xdotool("key", "Return")  # Yes is the default button
        folder = os.path.join(home, "Documents", "My Balvek")
        wait_for(lambda: os.path.isdir(folder), 15, "the record folder made")
        config = os.path.join(s.data, "config.ini")
        wait_for(lambda: os.path.exists(config), 15, "the record folder stored")
        with open(config) as text:
            self.assertIn("PATH=%s" % folder, text.read())
        s.wait_title("Game")
        self.assertEqual(s.server.requests[0], "/0/", "the game client starts on GAME")

    def test_logana_in_the_data_folder_is_the_analyzer_alone(self):
        pages = {"/1/script/": "<title>Script</title>home", "/0/": "<title>Game</title>game"}
        s = self.start(pages, program="logana", in_data_folder=True)
        wait_for(lambda: s.title().startswith("Player statistics"), 20, "the statistics page")
        self.assertEqual(s.server.requests, [], "without a HOME page it starts on its own statistics page")
        self.assertEqual(s.windows_named("牌譜保存フォルダ"), [], "and checks no record folder")
        with open(os.path.join(s.data, "config.ini")) as text:
            self.assertEqual(text.read(), "")
        s = self.start(pages, program="logana", in_data_folder=True,
                       settings={"STATUS": {"SCRIPT_HOME": "http://{host}/1/script/"}})
        s.wait_title("Script")
        self.assertEqual(s.server.requests, ["/1/script/"], "the HOME page set")


if __name__ == "__main__":
    gui_support.main()
