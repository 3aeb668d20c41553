#!/usr/bin/env python3
"""The window as a browser user meets it, under Xvfb: the browser's keys,
zoom kept per host, full screen (openbox), find, downloads through the save
dialog (in the download folder, or home without one), printing, the page of
the client's own when the page's process ends, names and focus order read
through AT-SPI, and the toolbar drawn at a window scale of 2.

Every page reports what happened to it as /report/NAME?JSON requests to
the test's server.

usage: browser_gui.py BIN_DIR STATUSBAR_RENDER [unittest arguments, e.g. BrowserGui.test_find_bar]
"""
import json
import os
import re
import signal
import subprocess
import unittest
import urllib.parse

import gi

import gui_support
from desktop import Response
from gui_support import Session, wait_for

gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf  # noqa: E402

CONFIG = {"LOG": {"PATH": "{records}"}}
HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.join(HERE, "..", "..", "..")

PAGE = """<!doctype html><html><head><meta charset="utf-8"><title>%s</title><script>
function report(name, value) {
  return fetch("/report/" + name + "?" + encodeURIComponent(JSON.stringify(value))).catch(function () {});
}
report("load", [location.pathname, history.length]);
report("host", location.host);
var hadFocus = null;  // whether the page has the keys, reported as it changes
setInterval(function () {
  if (document.hasFocus() !== hadFocus) report("focus", hadFocus = document.hasFocus());
}, 50);
addEventListener("keydown", function (e) {
  if (["Alt", "Control", "Shift", "Meta"].indexOf(e.key) < 0) report("key", [e.key, e.ctrlKey, e.altKey]);
});
addEventListener("resize", function () { report("size", [innerWidth, innerHeight]); });
addEventListener("load", function () { report("size", [innerWidth, innerHeight]); });
document.addEventListener("fullscreenchange", function () {
  report("fullscreen", [!!document.fullscreenElement, innerWidth, innerHeight]);
});
</script><style>body{margin:0;font:16px sans-serif} a,button{display:block;height:100px;width:300px}</style>
</head><body>%s</body></html>"""


def reports(s, name):
    prefix = "/report/%s?" % name
    return [json.loads(urllib.parse.unquote(p[len(prefix):])) for p in s.server.requests if p.startswith(prefix)]


def last_report(s, name, wanted, timeout=15):
    """Waits until the last report `name` is `wanted`."""
    wait_for(lambda: reports(s, name)[-1:] == [wanted], timeout,
             "the report %s %r (last %r)" % (name, wanted, reports(s, name)[-1:]))


class Accessible:
    """The client's accessible objects through AT-SPI, on the session's accessibility bus."""

    def __init__(self, s):
        os.environ["AT_SPI_BUS_ADDRESS"] = s.a11y_address
        gi.require_version("Atspi", "2.0")
        from gi.repository import Atspi
        self.atspi = Atspi
        Atspi.init()
        self.pid = s.client.process.pid

    def app(self):
        desktop = self.atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is not None and app.get_process_id() == self.pid:
                return app
        return None

    def nodes(self):
        """Every object of the window's widgets (not the page's own tree)."""
        app = wait_for(self.app, 20, "the client on the accessibility bus")
        stack = [app]
        while stack:
            node = stack.pop()
            yield node
            if node.get_role_name() in ("document web", "embedded"):
                continue
            for i in range(node.get_child_count() - 1, -1, -1):
                child = node.get_child_at_index(i)
                if child is not None:
                    stack.append(child)

    def showing(self, node):
        return node.get_state_set().contains(self.atspi.StateType.SHOWING)

    def named(self):
        return {(node.get_role_name(), node.get_name()) for node in self.nodes() if self.showing(node)}

    def focused(self):
        for node in self.nodes():
            if node.get_state_set().contains(self.atspi.StateType.FOCUSED):
                return node.get_role_name(), node.get_name()
        return None

    def find(self, name):
        for node in self.nodes():
            if node.get_name() == name and self.showing(node):
                return node
        return None

    def text_of(self, name):
        node = self.find(name)
        return self.atspi.Text.get_text(node, 0, -1) if node else None


class BrowserGui(unittest.TestCase):
    def start(self, pages, **options):
        session = Session(self, pages, settings=options.pop("settings", CONFIG), **options)
        self.addCleanup(session.close)
        session.xdotool("windowfocus", "--sync", session.window)
        return session

    def key(self, s, *keys):
        s.xdotool("key", "--clearmodifiers", *keys)

    def page_gets(self, s, key):
        """Presses `key` until the page reports it. Under load WebKit sometimes
        drops the first key that reaches the web view right after it got the
        focus back (the window and the page both have it by then)."""
        for attempt in range(3):
            self.key(s, key)
            try:
                return wait_for(lambda: reports(s, "key")[-1:] == [[key, False, False]], 5,
                                "the page's key %r" % key)
            except AssertionError:
                if attempt == 2:
                    raise

    def test_keys_reload_history_address_box_escape_print_and_the_pages_own_keys(self):
        links = ("<a href='/2.html' style='background:#ccf'>two</a>"
                 "<a href='/slow.html' style='background:#fcc'>slow</a>")
        pages = {"/0/": PAGE % ("One", links), "/2.html": PAGE % ("Two", ""),
                 "/slow.html": Response(PAGE % ("Slow", "") + " " * 20000, chunks=200, pause=0.1)}
        s = self.start(pages)
        s.wait_title("One")
        last_report(s, "focus", True)

        # Keys the page takes for itself reach it.
        self.key(s, "x", "Escape", "Left", "alt+Up", "ctrl+b")
        wait_for(lambda: len(reports(s, "key")) >= 5, 15, "the page's keys")
        self.assertEqual(reports(s, "key"), [["x", False, False], ["Escape", False, False],
                                             ["ArrowLeft", False, False], ["ArrowUp", False, True],
                                             ["b", True, False]])

        s.click(100, 27 + 50)
        s.wait_title("Two")
        for keys, count in (("F5", 2), ("ctrl+r", 3), ("ctrl+F5", 4), ("ctrl+shift+r", 5)):
            self.key(s, keys)
            wait_for(lambda: s.server.count("/2.html") == count, 15, "%s reloading" % keys)
        loads = [h for p, h in zip(s.server.requests, s.server.headers) if p == "/2.html"]
        self.assertEqual([h.get("Pragma") for h in loads], [None, None, None, "no-cache", "no-cache"],
                         "only Ctrl+F5 and Ctrl+Shift+R go past the cache")
        self.assertEqual(len(reports(s, "key")), 5, "the reload keys are not the page's")

        self.key(s, "alt+Left")
        s.wait_title("One")
        self.key(s, "alt+Right")
        s.wait_title("Two")
        self.assertEqual(reports(s, "load")[-1], ["/2.html", 2], "forward in the same history")

        # Each address-box key selects its text, so typing replaces it.
        for keys, path, title in (("ctrl+l", "/0/", "One"), ("alt+d", "/2.html", "Two"), ("F6", "/0/", "One")):
            self.key(s, keys)
            s.xdotool("type", "--delay", 5, s.url(path))
            self.key(s, "Return")
            s.wait_title(title)
        # Escape there puts back the address shown; Enter then loads that page again.
        before = s.server.count("/0/")
        self.key(s, "ctrl+l")
        s.xdotool("type", "--delay", 5, "nowhere.invalid/typed")
        self.key(s, "Escape", "Return")
        wait_for(lambda: s.server.count("/0/") == before + 1, 15, "the shown address loaded again")
        s.wait_title("One")

        # Escape stops a load that is under way.
        s.click(100, 27 + 150)
        wait_for(lambda: s.server.count("/slow.html") == 1, 15, "the slow page asked for")
        self.key(s, "Escape")
        wait_for(lambda: "/slow.html" in s.server.aborted, 15, "the slow page's load stopped")

        # Ctrl+P opens the print dialog, which Escape closes.
        self.key(s, "ctrl+p")
        s.focus_dialog("Print")
        self.key(s, "Escape")
        wait_for(lambda: not s.windows_named("Print"), 15, "the print dialog closed")
        self.assertIsNone(s.client.process.poll())

    def test_zoom_by_keys_and_wheel_kept_per_host_across_starts(self):
        pages = {"/0/": PAGE % ("Zoom", "zoom")}
        s = self.start(pages)
        s.wait_title("Zoom")
        last_report(s, "size", [728, 620])
        last_report(s, "focus", True)

        def zoomed(level):
            """The page's width and height at `level`, each within a pixel."""
            size = reports(s, "size")[-1]
            return abs(size[0] - 728 / level) <= 1 and abs(size[1] - 620 / level) <= 1
        for keys, level in (("ctrl+plus", 1.1), ("ctrl+equal", 1.2), ("ctrl+minus", 1.1), ("ctrl+0", 1.0),
                            ("ctrl+minus", 0.9), ("ctrl+KP_Add", 1.0)):
            self.key(s, keys)
            wait_for(lambda: zoomed(level), 15, "%s: the page at %d%% (%r)" % (keys, level * 100, reports(s, "size")[-1]))
        s.xdotool("mousemove", "--window", s.window, 300, 300)
        for button, level in ((4, 1.1), (4, 1.2), (5, 1.1)):
            s.xdotool("keydown", "ctrl", "click", button, "keyup", "ctrl")
            wait_for(lambda: zoomed(level), 15, "Ctrl+wheel: the page at %d%%" % (level * 100))
        self.assertEqual(reports(s, "key"), [], "no zoom key reaches the page")
        zoom = os.path.join(s.client.data, "zoom.ini")
        with open(zoom) as kept:
            self.assertEqual(kept.read().split(), ["[ZOOM]", "127.0.0.1=110"])
        with open(s.client.config) as config:
            self.assertNotIn("ZOOM", config.read(), "the settings file is not touched")

        # Another host opens at 100%.
        other = "localhost:" + s.server.host.split(":")[1]
        self.key(s, "ctrl+l")
        s.xdotool("type", "--delay", 5, "http://%s/0/" % other)
        self.key(s, "Return")
        last_report(s, "host", other)
        last_report(s, "size", [728, 620])

        s.restart()
        s.xdotool("windowfocus", "--sync", s.window)
        s.wait_title("Zoom")
        wait_for(lambda: reports(s, "load")[-1:] == [["/0/", 1]] and zoomed(1.1), 15, "the page at 110% again")

    def test_full_screen_by_f11_and_at_the_pages_request(self):
        button = ("<button onclick='document.documentElement.requestFullscreen()'>full</button>"
                  "<button onclick='report(\"clicked\", 1)'>other</button>")
        s = self.start({"/0/": PAGE % ("Full", button)}, window_manager=True)
        s.wait_title("Full")
        last_report(s, "size", [728, 620])
        last_report(s, "focus", True)
        self.key(s, "F11")
        last_report(s, "size", [1024, 768])
        wait_for(lambda: s.geometry() == (0, 0, 1024, 768), 15, "the window on the whole screen")
        self.key(s, "F11")
        last_report(s, "size", [728, 620])
        wait_for(lambda: s.geometry() != (0, 0, 1024, 768), 15, "the window back from the whole screen")

        def request_full_screen(what):
            # The page's button; a click taken while the window manager still
            # moves the window can miss it, so it is clicked again.
            for attempt in range(3):
                s.click(100, 27 + 50)
                try:
                    return wait_for(lambda: (reports(s, "fullscreen")[-1:] or [[None]])[-1][0] is True, 5, what)
                except AssertionError:
                    if attempt == 2:
                        raise

        # The page's size when it hears of it depends on when the window
        # manager has made the window whole-screen; the size after is checked.
        request_full_screen("the page full screen")
        last_report(s, "size", [1024, 768])
        self.key(s, "x")
        wait_for(lambda: reports(s, "key")[-1:] == [["x", False, False]], 15, "the page's key in full screen")
        for leave in ("Escape", "F11"):
            self.key(s, leave)
            wait_for(lambda: reports(s, "fullscreen")[-1][0] is False, 15, "%s leaving full screen" % leave)
            last_report(s, "size", [728, 620])
            if leave == "Escape":
                request_full_screen("the page full screen again")
                last_report(s, "size", [1024, 768])
        self.assertEqual([k for k in reports(s, "key") if k[0] in ("Escape", "F11")], [],
                         "the keys that leave full screen are not the page's")

    def test_find_bar(self):
        text = ("<p><span id=a1>apple</span> pie, <span id=a2>Apple</span> juice, pear, "
                "<span id=a3>APPLE</span> tree</p><script>document.addEventListener('selectionchange', function () {"
                " var n = getSelection().anchorNode; report('at', n && n.parentElement ? n.parentElement.id : '');"
                "});</script>")
        s = self.start({"/0/": PAGE % ("Find", text)}, accessibility=True)
        s.wait_title("Find")
        a11y = Accessible(s)
        self.key(s, "ctrl+f")
        wait_for(lambda: a11y.focused() == ("text", "Find in page"), 20, "the find bar's entry focused")
        last_report(s, "focus", False)
        s.xdotool("type", "--delay", 20, "apple")
        wait_for(lambda: a11y.text_of("Matches") == "3 matches", 15, "the count of matches")
        last_report(s, "at", "a1")
        for keys, at in (("Return", "a2"), ("Return", "a3"), ("Return", "a1"), ("shift+Return", "a3"),
                         ("F3", "a1"), ("shift+F3", "a3")):
            self.key(s, keys)
            last_report(s, "at", at)
        s.xdotool("type", "--delay", 20, "x")
        wait_for(lambda: a11y.text_of("Matches") == "No matches", 15, "no match of 'applex'")
        self.key(s, "Escape")
        wait_for(lambda: ("text", "Find in page") not in a11y.named(), 15, "the find bar closed")
        # WebKit tells the page it has the keys a moment after the window gives them.
        last_report(s, "focus", True)
        self.page_gets(s, "y")
        # Every button of the bar has a name, and the one named to close it does.
        self.key(s, "ctrl+f")
        wait_for(lambda: a11y.focused() == ("text", "Find in page"), 20, "the find bar open again")
        buttons = [node.get_name() for node in a11y.nodes()
                   if node.get_role_name() == "push button" and a11y.showing(node)]
        self.assertTrue({"Previous match", "Next match", "Close find bar"} <= set(buttons), buttons)
        self.assertNotIn("", buttons)
        self.assertTrue(a11y.atspi.Action.do_action(a11y.find("Close find bar"), 0))
        wait_for(lambda: ("text", "Find in page") not in a11y.named(), 15, "the find bar closed by its button")

    def test_download_saved_where_the_player_chose(self):
        data = bytes(range(256)) * 800
        pages = {
            "/0/": PAGE % ("Downloads", "<a href='/file.bin' style='background:#ccf'>file</a>"
                           "<a href='/cut.bin' style='background:#fcc'>cut</a>"),
            "/file.bin": Response(data, {"Content-Type": "application/octet-stream",
                                         "Content-Disposition": 'attachment; filename="record data.bin"'},
                                  chunks=40, pause=0.2),
            "/cut.bin": Response(data, {"Content-Type": "application/octet-stream",
                                        "Content-Disposition": "attachment"}, cut_after=1000),
        }

        def downloads_folder(records):
            folder = os.path.join(os.path.dirname(records), "config")
            os.makedirs(folder, exist_ok=True)
            with open(os.path.join(folder, "user-dirs.dirs"), "w") as dirs:
                dirs.write('XDG_DOWNLOAD_DIR="%s"\n' % os.path.join(os.path.dirname(records), "dl"))
            os.makedirs(os.path.join(os.path.dirname(records), "dl"))
        s = self.start(pages, before_start=downloads_folder, accessibility=True)
        s.wait_title("Downloads")
        a11y = Accessible(s)
        folder = os.path.join(s.tmp, "dl")
        data_before = sorted(os.listdir(s.client.data))

        part = wait_for(lambda: a11y.find("Status"), 20, "the status bar's left part")

        def status():
            return a11y.atspi.Text.get_text(part, 0, -1)

        # The dialog opens in the download folder with the server's name: Enter saves it there.
        s.click(100, 27 + 50)
        s.focus_dialog("Save Download")
        self.key(s, "Return")
        wait_for(lambda: re.fullmatch(r"Downloading record data\.bin: \d+%", status()), 20, "the progress (%r)" % status())
        saved = os.path.join(folder, "record data.bin")
        wait_for(lambda: status() == "Downloaded record data.bin", 20, "the download done (%r)" % status())
        with open(saved, "rb") as file:
            self.assertEqual(file.read(), data)
        s.xdotool("mousemove", "--window", s.window, 500, 400)
        s.wait_status("Downloaded record data.bin", "")

        # Cancelled in the dialog: nothing written.
        s.click(100, 27 + 50)
        s.focus_dialog("Save Download")
        self.key(s, "Escape")
        wait_for(lambda: status() == "Download of record data.bin cancelled", 20, "the cancel said (%r)" % status())

        # Cut short by the server (WebKit takes the end of the connection for
        # the end of the file): said, and the part is not left behind.
        s.click(100, 27 + 150)
        s.focus_dialog("Save Download")
        self.key(s, "ctrl+a")
        s.xdotool("type", "--delay", 5, os.path.join(folder, "cut.bin"))
        self.key(s, "Return")
        wait_for(lambda: status().startswith("Download of cut.bin failed: "), 20, "the failure said (%r)" % status())
        self.assertEqual(os.listdir(folder), ["record data.bin"])
        self.assertEqual(sorted(os.listdir(s.client.data)), data_before, "nothing in the data folder")
        self.assertIsNone(s.client.process.poll())

    def test_download_dialog_opens_in_the_home_folder_without_a_download_folder(self):
        # No user-dirs.dirs: the desktop names no download folder, and the
        # working directory (the data folder) is no place for a download.
        pages = {
            "/0/": PAGE % ("Downloads", "<a href='/file.bin' style='background:#ccf'>file</a>"),
            "/file.bin": Response(b"data", {"Content-Type": "application/octet-stream",
                                            "Content-Disposition": 'attachment; filename="saved.bin"'}),
        }
        s = self.start(pages)
        s.wait_title("Downloads")
        data_before = sorted(os.listdir(s.client.data))
        s.click(100, 27 + 50)
        s.focus_dialog("Save Download")
        self.key(s, "Return")
        saved = os.path.join(s.tmp, "saved.bin")  # the client's HOME
        wait_for(lambda: os.path.exists(saved) and open(saved, "rb").read() == b"data", 20, "the file in the home folder")
        self.assertEqual(sorted(os.listdir(s.client.data)), data_before, "nothing in the data folder")

    def test_a_page_whose_process_ends_says_so_and_reloads(self):
        s = self.start({"/0/": PAGE % ("Game", "game")})
        s.wait_title("Game")
        processes = wait_for(s.web_processes, 15, "the web process")
        for pid in processes:
            os.kill(pid, signal.SIGKILL)
        s.wait_title("This page has stopped")
        s.wait_status("The page's process ended unexpectedly", "")
        wait_for(lambda: "WEBPROCESS ended %s\r\n" % s.url("/0/") in s.log_lines(), 10, "the diagnostic line")
        self.assertEqual(s.server.count("/0/"), 1)
        # Reload, the page's one button, has the focus.
        self.key(s, "Return")
        s.wait_title("Game")
        self.assertEqual(s.server.count("/0/"), 2)
        self.assertIsNone(s.client.process.poll())

    def test_names_roles_and_focus_order_through_atspi(self):
        pages = {"/start.html": PAGE % ("Start", "<input id=first onfocus='report(\"field\", this.id)'>"),
                 "/0/": PAGE % ("Game standard", ""), "/1/script/": PAGE % ("Script standard", "")}
        settings = {"LOG": {"PATH": "{records}"}, "STATUS": {"GAME_HOME": "http://{host}/start.html"}}
        s = self.start(pages, settings=settings, accessibility=True)
        s.wait_title("Start")
        a11y = Accessible(s)
        s.wait_status("", "")
        wanted = {("push button", "Back"), ("push button", "Forward"), ("push button", "Reload"),
                  ("push button", "対戦"), ("toggle button", "Game page menu"), ("push button", "解析"),
                  ("toggle button", "Analysis page menu"), ("text", "Address"), ("status bar", "Status"),
                  ("status bar", "Page status")}
        wait_for(lambda: wanted <= a11y.named(), 20, "the names and roles (%s)" % sorted(a11y.named()))

        order = [("push button", "Back"), ("push button", "Forward"), ("push button", "Reload"),
                 ("push button", "対戦"), ("toggle button", "Game page menu"), ("push button", "解析"),
                 ("toggle button", "Analysis page menu"), ("text", "Address")]
        self.key(s, "ctrl+l")
        wait_for(lambda: a11y.focused() == order[-1], 15, "the address box focused")
        for expected in reversed(order[:-1]):
            self.key(s, "shift+Tab")
            wait_for(lambda: a11y.focused() == expected, 15, "Shift+Tab to %r (at %r)" % (expected, a11y.focused()))
        for expected in order[1:]:
            self.key(s, "Tab")
            wait_for(lambda: a11y.focused() == expected, 15, "Tab to %r (at %r)" % (expected, a11y.focused()))
        # The page has the keys, then Tab goes through its own fields.
        self.key(s, "Tab")
        last_report(s, "focus", True)
        self.page_gets(s, "z")
        self.key(s, "Tab")
        last_report(s, "field", "first")
        self.key(s, "shift+Tab")
        wait_for(lambda: a11y.focused() == order[-1], 15, "Shift+Tab from the page to the address box")

        # GAME's menu from its arrow part (Space), HOME's from its button (Alt+Down).
        self.key(s, "shift+Tab", "shift+Tab", "shift+Tab")
        wait_for(lambda: a11y.focused() == ("toggle button", "Game page menu"), 15, "GAME's arrow focused")
        self.key(s, "space")
        wait_for(lambda: ("menu item", "標準のページを開く") in a11y.named(), 15, "GAME's menu open")
        self.key(s, "Up", "Return")
        s.wait_title("Game standard")
        self.key(s, "ctrl+l", "shift+Tab", "shift+Tab")
        wait_for(lambda: a11y.focused() == ("push button", "解析"), 15, "HOME focused")
        self.key(s, "alt+Down")
        wait_for(lambda: ("menu item", "Open the statistics page") in a11y.named(), 15, "HOME's menu open")
        self.key(s, "Up", "Up", "Up", "Up", "Return")
        s.wait_title("Script standard")

    def toolbar_picture(self, scale):
        s = self.start({"/0/": PAGE % ("Scale", "")}, env={"GDK_SCALE": str(scale)})
        s.wait_title("Scale")
        x, y, _, _ = s.geometry()
        width, height = 160 * scale, 24 * scale
        wait_for(lambda: s.xvfb.pixels(x, y, 1, 1), 10, "the window drawn")
        s.xvfb.save(os.path.join(os.getcwd(), "toolbar-scale%d.png" % scale), x, y, width, height)
        icon = subprocess.run(
            ["xprop", "-id", s.window, "_NET_WM_ICON"], env=dict(os.environ, DISPLAY=s.xvfb.display),
            capture_output=True, text=True, timeout=30).stdout
        sizes = {int(w) for w, h in re.findall(r"Icon \((\d+) x (\d+)\)", icon) if w == h}
        return s, s.xvfb.pixels(x, y, width, height), sizes

    def test_toolbar_and_icon_drawn_sharp_at_a_window_scale_of_two(self):
        # BACK's arrow as the SVG draws it at 32 pixels, and as a 16-pixel image scaled up.
        svg = os.path.join(SOURCE, "data", "toolbar.svg")
        sharp = GdkPixbuf.Pixbuf.new_from_file_at_scale(svg, 192, 32, False).new_subpixbuf(32, 0, 32, 32)
        small = GdkPixbuf.Pixbuf.new_from_file_at_scale(svg, 96, 16, False).new_subpixbuf(16, 0, 16, 16)
        blurred = small.scale_simple(32, 32, GdkPixbuf.InterpType.BILINEAR)

        _, _, sizes_one = self.toolbar_picture(1)
        self.assertTrue({16, 32, 48} <= sizes_one, sizes_one)
        _, two, sizes_two = self.toolbar_picture(2)
        self.assertTrue({32, 64, 96} <= sizes_two, "the icon drawn at twice its sizes: %s" % sizes_two)

        def rgba(pixbuf):
            data, stride, n = pixbuf.get_pixels(), pixbuf.get_rowstride(), pixbuf.get_n_channels()
            return [[tuple(data[r * stride + c * n:r * stride + c * n + 4]) for c in range(pixbuf.get_width())]
                    for r in range(pixbuf.get_height())]

        def distance(image, rows, ox, oy):
            """How far the screen at ox, oy is from the image laid on the screen's background."""
            background = rows[0][0]
            total = 0
            for r, line in enumerate(image):
                for c, (red, green, blue, alpha) in enumerate(line):
                    shown = rows[oy + r][ox + c]
                    for channel, value in enumerate((red, green, blue)):
                        total += abs(shown[channel] - (value * alpha + background[channel] * (255 - alpha)) // 255)
            return total

        def best(image, rows, box):
            return min(distance(image, rows, ox, oy) for oy in range(box[1], box[3] - 32)
                       for ox in range(box[0], box[2] - 32))

        # BACK is the first button: within the strip's first 30 x 24 pixels (logical).
        box = (0, 0, 60, 48)
        on_sharp, on_blurred = best(rgba(sharp), two, box), best(rgba(blurred), two, box)
        self.assertLess(on_sharp * 3, on_blurred, "the arrow drawn from the SVG at scale 2 (%d against %d)"
                        % (on_sharp, on_blurred))


if __name__ == "__main__":
    gui_support.main()
