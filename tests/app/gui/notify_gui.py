#!/usr/bin/env python3
"""The notification icon and the game notices in the client's window under
Xvfb: a private session bus with a notification service and a tray
(desktop_services.py) sees the icon and every notice arrive, bad input from
the page cut or shown safely, and the placeholder of a started game in the
record folder; without a bus, or on a bus with neither service, the client
goes on and shows notices in its status bar. The page's calls come from real
page script on a game page of the test's page server.

usage: notify_gui.py BIN_DIR STATUSBAR_RENDER [unittest arguments, e.g. NotifyGui.test_notices_on_a_bus]
"""
import contextlib
import json
import os
import queue
import shutil
import subprocess
import sys
import tempfile
import threading
import unittest

import desktop
import gui_support
from gui_support import Session, wait_for

HERE = os.path.dirname(os.path.abspath(__file__))
CONFIG = {"LOG": {"PATH": "{records}"}}
RECORD = "2011010000gm-0009-0000-abcdef01&tw=0"
RECORDED = "牌譜情報を記録しました\n"
NOT_HERE = "このURLからは利用できません"
PLACEHOLDER = os.path.join("records", "log", "201101", RECORD + ".mjlog")

# The page's calls, bad input among them, and the notices they give in order.
CALLS = """
    e.startGame('%s');
    e.startGame();
    e.startGame(null);
    e.trayPopup('x'.repeat(10000));
    e.trayPopup('a\\x01b\\tc\\r\\nd\\x7f\\x00e');
    e.trayPopup('\\ud800x\\udc00\\u724c'.repeat(200));
    e.trayPopup();
    e.trayPopup(null);
    e.trayPopup('<b>bold</b> & more');
    e.startGame('201101/../../escape');
    e.startGame('..');
    e.startGame('2011010000gm-0009-0000-abcdef0\\\\&tw=0');
""" % RECORD
# Names that are no record's make no file and no notice.
NOTICES = [
    RECORDED + RECORD, "対局開始", "対局開始", "x" * 255, "ab\tc\nd",
    # Lone halves become U+FFFD; cut to 255 bytes without splitting a character.
    ("\ufffdx\ufffd\u724c" * 200).encode()[:255].decode("utf-8", "ignore"),
    "<b>bold</b> & more"]


def game_page(calls, title="done"):
    """A page whose script makes `calls` on window.external, then sets its title."""
    return "<title>start</title><script>var e = window.external;\n%s\ndocument.title = '%s';</script>" % (calls, title)


class Bus:
    """A private dbus-daemon --session and on it, when asked for, the test's
    notification service and tray (desktop_services.py with `services`)."""

    def __init__(self, test, *services):
        self.stack = contextlib.ExitStack()
        test.addCleanup(self.stack.close)
        folder = tempfile.mkdtemp(prefix="balvek-bus-")
        self.stack.callback(shutil.rmtree, folder, True)
        self.address = self.stack.enter_context(desktop.SessionBus(folder)).address
        self.records = queue.Queue()
        if services:
            self.services = subprocess.Popen(
                [sys.executable, os.path.join(HERE, "desktop_services.py"), self.address, *services],
                stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
            self.stack.callback(self.services.stdout.close)
            self.stack.callback(self.services.stdin.close)
            self.stack.callback(desktop.stop, self.services)
            threading.Thread(target=self.read, daemon=True).start()
            self.next("ready")

    def read(self):
        for line in self.services.stdout:
            self.records.put(json.loads(line))

    def next(self, kind, timeout=20):
        """The next record of `kind` from the services; the others before it are dropped."""
        while True:
            try:
                record = self.records.get(timeout=timeout)
            except queue.Empty:
                raise AssertionError("nothing of kind %r from the desktop services within %d s" % (kind, timeout))
            if kind in record:
                return record[kind]

    def send(self, line):
        self.services.stdin.write(line + "\n")
        self.services.stdin.flush()


class NotifyGui(unittest.TestCase):
    def start(self, pages, **options):
        session = Session(self, pages, **options)
        self.addCleanup(session.close)
        return session

    def placeholders(self, s):
        """Every record file anywhere in the session's folder."""
        return sorted(os.path.relpath(os.path.join(top, name), s.tmp)
                      for top, _, names in os.walk(s.tmp) for name in names if name.endswith(".mjlog"))

    def test_notices_on_a_bus(self):
        bus = Bus(self, "--notifications", "--watcher")
        s = self.start({"/0/": game_page(CALLS), "/0": game_page("e.trayPopup('one byte short');", "short")},
                       settings=CONFIG, bus=bus.address)
        s.wait_title("done")
        item = bus.next("item")
        self.assertEqual((item["Title"], item["IconAccessibleDesc"], item["Status"], item["Id"]),
                         ("BALVEK", "BALVEK", "Active", item["IconName"]))
        # The tray host finds the program's icon under the path the item gives.
        self.assertTrue(os.path.exists(os.path.join(item["IconThemePath"], "hicolor", "48x48", "apps",
                                                    item["IconName"] + ".png")), item["IconThemePath"])

        notices = [bus.next("notify") for _ in range(len(NOTICES))]
        bodies = [n["body"] for n in notices]
        self.assertEqual(bodies, NOTICES)
        for previous, notice in zip([None] + notices, notices):
            self.assertEqual((notice["app"], notice["summary"], notice["icon"], notice["timeout"], notice["actions"]),
                             ("BALVEK", "BALVEK", "dialog-information", 10000, []))
            self.assertEqual(notice["replaces"], previous["id"] if previous else 0, "a notice replaces the last")
        self.assertEqual(self.placeholders(s), [PLACEHOLDER])
        self.assertEqual(os.path.getsize(os.path.join(s.tmp, PLACEHOLDER)), 0)

        # A page whose address is one byte short of the game pages' prefix.
        s.type_address(s.url("/0"))
        s.wait_title("short")
        self.assertEqual(bus.next("notify")["body"], NOT_HERE)

    def test_no_notice_or_record_from_a_page_off_the_game_pages_while_the_game_address_is_typed(self):
        # Each page waits for its server's /go to name a step, then makes its
        # calls and reports the step: another site (no window.external at
        # all) and the service's own script page (not a game page).
        act = """<title>%s</title><script>
var done = "";
setInterval(function () {
  fetch("/go").then(function (r) { return r.ok ? r.text() : ""; }).then(function (step) {
    if (!step || step === done) return;
    done = step;
    var e = window.external;
    if (e) { e.startGame("2011010000gm-0009-0000-abcdef02&tw=0"); e.trayPopup(step); }
    fetch("/report/" + step + "?" + typeof e);
  });
}, 100);
</script>"""
        bus = Bus(self, "--notifications")
        s = self.start({"/0/": "<title>Game</title>", "/1/script/": act % "Script"}, settings=CONFIG,
                       bus=bus.address)
        foreign = s.stack.enter_context(desktop.PageServer({"/other.html": act % "Other"}))
        s.wait_title("Game")

        def typed_over(server, page, title, step):
            s.type_address(page)
            s.wait_title(title)
            # The game page's address typed, not entered.
            s.xdotool("key", "ctrl+l")
            s.xdotool("type", "--delay", 5, s.url("/0/"))
            server.pages["/go"] = step
            return wait_for(lambda: [p for p in server.requests if p.startswith("/report/%s?" % step)], 20,
                            "the page's calls (%s)" % step)[0]

        self.assertEqual(typed_over(foreign, "http://%s/other.html" % foreign.host, "Other", "other"),
                         "/report/other?undefined")
        self.assertEqual(typed_over(s.server, s.url("/1/script/"), "Script", "script"), "/report/script?object")
        # With the page's own address in the box (typed, then shown) its
        # calls get the notice that says so, the first notice of all.
        s.server.pages["/go"] = "shown"
        s.type_address(s.url("/1/script/"))
        self.assertEqual(bus.next("notify")["body"], NOT_HERE)
        self.assertEqual(self.placeholders(s), [])
        refused = {"STARTGAME REFUSED page=%s\r\n" % s.url("/1/script/"),
                   "TRAYPOPUP REFUSED page=%s\r\n" % s.url("/1/script/")}
        wait_for(lambda: refused <= set(s.log_lines()), 10, "the refusals' lines")

    def test_a_service_that_reads_markup_gets_the_text_escaped(self):
        bus = Bus(self, "--notifications", "--markup")
        s = self.start({"/0/": game_page("e.trayPopup('<b>bold</b> & more');")}, settings=CONFIG, bus=bus.address)
        s.wait_title("done")
        self.assertEqual(bus.next("notify")["body"], "&lt;b&gt;bold&lt;/b&gt; &amp; more")

    def window_icon_sizes(self, s):
        """The sizes of the pictures in the window's _NET_WM_ICON."""
        out = subprocess.run(["xprop", "-display", s.xvfb.display, "-id", s.window, "-notype", "-f", "_NET_WM_ICON",
                              "32c", "_NET_WM_ICON"], capture_output=True, text=True, timeout=30).stdout
        numbers = [int(n) for n in out.partition("=")[2].replace(",", " ").split()]
        sizes = []
        while len(numbers) >= 2:
            width, height = numbers[:2]
            sizes.append((width, height))
            numbers = numbers[2 + width * height:]
        return sizes

    def test_icon_menu_restores_and_closes_the_window(self):
        bus = Bus(self, "--notifications", "--watcher")
        s = self.start({"/0/": "<title>Game</title>"}, settings=CONFIG, bus=bus.address)
        s.wait_title("Game")
        self.assertEqual(bus.next("item")["Status"], "Active")
        # The window shows the program's icon too, from the build's share folder.
        self.assertLessEqual({(16, 16), (24, 24), (32, 32), (48, 48)}, set(self.window_icon_sizes(s)))
        for restore in ("click Restore", "secondary"):
            s.xdotool("windowunmap", "--sync", s.window)
            bus.send(restore)
            wait_for(lambda: s.window in s.xdotool("search", "--onlyvisible", "--pid", s.client.process.pid).split(),
                     10, "the window shown again by %r" % restore)
        bus.send("click Close")
        wait_for(lambda: s.client.process.poll() is not None, 15, "the client to end")
        self.assertEqual(s.client.process.returncode, 0)
        self.assertEqual(bus.next("status"), "Passive", "the icon is removed with the window")
        self.assertNotRegex(s.client.output(), r"-(WARNING|CRITICAL) \*\*", "a clean end")

    def test_without_a_bus_notices_go_to_the_status_bar(self):
        # An address with nothing behind it, and no address at all (GLib is not
        # to launch a bus then): the same page goes on and records its game.
        for bus in ("unix:path=/nonexistent/bus", gui_support.NO_BUS_ADDRESS):
            with self.subTest(bus=bus):
                s = Session(self, {"/0/": game_page(CALLS + "e.trayPopup('notice\\r\\nwithout a bus');")},
                            settings=CONFIG, bus=bus)
                try:
                    s.wait_title("done", timeout=10)
                    s.wait_status("notice without a bus", "")
                    self.assertEqual(self.placeholders(s), [PLACEHOLDER])
                    self.assertTrue(any(line.startswith("NOTIFYICON no session bus") for line in s.log_lines()))
                finally:
                    s.close()

    def test_a_bus_without_tray_or_notification_service(self):
        bus = Bus(self)
        s = self.start({"/0/": game_page("e.startGame();")}, settings=CONFIG, bus=bus.address)
        s.wait_title("done")
        s.wait_status("対局開始", "")
        lines = s.log_lines()
        self.assertIn("NOTIFYICON no owner of org.kde.StatusNotifierWatcher\r\n", lines)
        self.assertIn("NOTIFYICON no owner of org.freedesktop.Notifications\r\n", lines)


if __name__ == "__main__":
    gui_support.main()
