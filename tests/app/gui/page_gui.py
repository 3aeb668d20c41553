#!/usr/bin/env python3
"""Pages in the real client, end to end: the page's script in the web
process reaches the window (status bar, dialogs answered with xdotool), every
request to the service carries the client's header, only the service's pages
and the client's own reach window.external (a second server plays another
site), and neither a killed web process nor a hostile page stops the client
or loses what the page stored.

usage: page_gui.py BIN_DIR STATUSBAR_RENDER [unittest arguments, e.g. PageGui.test_killed_web_process]
"""
import gzip
import json
import os
import signal
import time
import subprocess
import unittest
import urllib.parse

import desktop
import gui_support
from gui_support import Session, wait_for

CONFIG = {"LOG": {"PATH": "{records}"}}

# report(name, value) sends a JSON value to the server as /report/NAME?VALUE;
# keys.js gives the page what the test knows.
PAGE_HEAD = """<!doctype html><html><head><meta charset="utf-8"><title>%s</title>
<script src="/0/keys.js"></script><script>
function report(name, value) {
  return fetch("/report/" + name + "?" + encodeURIComponent(JSON.stringify(value))).catch(function () {});
}
window.onerror = function (message) { report("error", String(message)); };
function status(f) { try { return f(); } catch (x) { return "E" + (x.number >>> 0).toString(16); } }
"""

# An analysis of every record; each record's name goes into the cache at its
# end and to the server. `slow` ms of work in OnLogBegin, `extra` in every callback.
ANALYSIS = """
function analyzeAll(slow, extra) {
  var a = window.external.mjCommand("CREATEINSTANCE::LOGANA1.0"), counts = {}, current = "";
  var names = ["OnAnalyzeBegin", "OnEnumLog", "OnLogBegin", "OnSceneBegin", "OnTsumo", "OnDahai", "OnNaki",
               "OnDora", "OnReach", "OnAgari", "OnRyuukyoku", "OnSceneEnd", "OnLogEnd", "OnAnalyzeEnd"];
  var o = { Array: Array };
  names.forEach(function (n) { o[n] = function (x) {
    counts[n] = (counts[n] || 0) + 1;
    if (extra) extra(n);
    if (n === "OnEnumLog") return true;
    if (n === "OnLogBegin") { current = x.filetw; var t = Date.now(); while (Date.now() - t < slow) {} }
    if (n === "OnLogEnd") { a.cache.set(current, "v:" + current); report("stored", current); }
    if (n === "OnAnalyzeEnd") report("end", counts);
  }; });
  a.analyze(o);
  return a;
}
"""


# A page anywhere (another site, data:, file:) tells the service's server
# what it sees of window.external: /report/NAME?["object" or "undefined"].
# One line, since it is typed into the address box as a data: page too.
TELL = ('<script>new Image().src = "http://%s/report/%s?" + '
        'encodeURIComponent(JSON.stringify(typeof window.external));</script>')


def records_of(folder):
    return sorted(f[:-len(".mjlog")] for _, _, files in os.walk(folder) for f in files if f.endswith(".mjlog"))


class PageGui(unittest.TestCase):
    def start(self, pages, games):
        def generate(records):
            subprocess.run([os.path.join(gui_support.BIN, "balvek-recgen"), records, "--games", str(games),
                            "--seed", "4"], check=True, capture_output=True, timeout=120)
        s = Session(self, pages, settings=CONFIG, before_start=generate)
        self.addCleanup(s.close)
        return s

    @staticmethod
    def reports(s, name):
        prefix = "/report/%s?" % name
        return [json.loads(urllib.parse.unquote(p[len(prefix):])) for p in s.server.requests if p.startswith(prefix)]

    def test_a_page_uses_every_member_runs_an_analysis_and_asks_its_questions(self):
        page = PAGE_HEAD % "Probe" + ANALYSIS + """
var e = window.external, ready = [0, 4, 8, 12, 16, 20, 24, 28, 32, 36, 40, 44, 48], counts = [];
for (var k = 0; k < 34; ++k) counts.push(k < 13 ? 1 : 0);
report("members", [String(e.mjCommand("VERSION")), e.mjCalcSyanten14(ready), e.mjCalcSyanten34(counts),
                   status(function () { return e.mjCommand("version"); }), e.trayPopup("a notice"),
                   typeof e.mjCommand("CREATEINSTANCE::FILE1.0").open]);
analyzeAll(0);
function save() {
  // A game on a game page leaves a placeholder of its record for the next run.
  e.startGame("2026010112gm-0009-0000-0123abcd&tw=1");
  var f = e.mjCommand("CREATEINSTANCE::FILE1.0");
  var refused = status(function () { return f.open("not default", ".txt"); });
  var opened = f.open("default", ".txt", "Save the report");
  if (opened) { f.write("first line\\n"); f.write("second line"); f.close(); }
  report("saved", [refused, opened]);
}
</script></head><body><button onclick="save()" style="width:200px;height:100px">save</button></body></html>"""
        s = self.start({"/0/": page}, games=12)
        s.wait_title("Probe")
        wait_for(lambda: self.reports(s, "members"), 20, "the members' report")
        self.assertEqual(self.reports(s, "members")[0], ["1.03", 0, 0, "E80020003", None, "function"])
        end = wait_for(lambda: self.reports(s, "end"), 60, "the analysis to end")[0]
        self.assertEqual((end["OnEnumLog"], end["OnLogBegin"], end["OnLogEnd"]), (12, 12, 12))
        self.assertGreater(end["OnTsumo"], 12 * 20)
        self.assertEqual(sorted(self.reports(s, "stored")), records_of(s.records))
        s.wait_status("done", "")

        # The message box, then the save dialog, both owned by the window.
        s.click(100, 27 + 50)
        s.focus_dialog("Error")
        s.xdotool("key", "Return")
        # The dialog opens in the working directory, the data folder: a name
        # alone (no path to complete) and the default extension.
        s.focus_dialog("Save the report")
        s.xdotool("key", "ctrl+a")
        s.xdotool("type", "--delay", 5, "report")
        time.sleep(0.5)  # the name's completion looks at the folder first
        s.xdotool("key", "Return")
        self.assertEqual(wait_for(lambda: self.reports(s, "saved"), 15, "the save")[0], ["E80070057", True])
        with open(os.path.join(s.data, "report.txt")) as saved:
            self.assertEqual(saved.read(), "first line\nsecond line")
        self.assertIn("2026010112gm-0009-0000-0123abcd&tw=1", records_of(s.records))

        # Every request the page made carried the client's header.
        for path, headers in zip(s.server.requests, s.server.headers):
            self.assertEqual(headers.get("Balvek-Client-Type"), "default", path)
        self.assertIsNone(s.client.process.poll())

    def test_only_the_services_pages_and_the_clients_own_reach_external(self):
        s = self.start({"/0/": "<title>Service</title><iframe src='/0/frame.html'></iframe>"}, games=1)
        service = s.server.host
        port = service.split(":")[1]
        s.server.pages.update({
            "/0/frame.html": TELL % (service, "frame"),
            "/0/inner.html": TELL % (service, "inner"),
            "/0/local.html": "<title>Local</title>" + TELL % (service, "local"),
            "/0/again.html": "<title>Again</title>" + TELL % (service, "again"),
        })
        s.server.pages["/0/"] += TELL % (service, "top")
        foreign = s.stack.enter_context(desktop.PageServer({
            "/f.html": "<title>Foreign</title>" + TELL % (service, "foreign") +
                       "<img src='/f.png'><iframe src='http://%s/0/inner.html'></iframe>" % service,
        }))
        file_page = os.path.join(s.tmp, "page.html")
        with open(file_page, "w") as out:
            out.write("<title>File</title>" + TELL % (service, "file"))

        # The service's page, then another site showing the service's page
        # in a frame, the service under another name, data:, file:, and the
        # service again.
        s.type_address(s.url("/0/"))
        steps = [("top", None), ("frame", None),
                 ("foreign", "http://%s/f.html" % foreign.host), ("inner", None),
                 ("local", "http://localhost:%s/0/local.html" % port),
                 ("data", "data:text/html," + TELL % (service, "data")),
                 ("file", "file://" + file_page),
                 ("again", s.url("/0/again.html"))]
        for name, address in steps:
            if address:
                s.type_address(address)
            wait_for(lambda: self.reports(s, name), 20, "the report of %s" % name)
        seen = {name: self.reports(s, name)[-1] for name, _ in steps}
        self.assertEqual(seen, {"top": "object", "frame": "undefined", "foreign": "undefined", "inner": "undefined",
                                "local": "undefined", "data": "undefined", "file": "undefined", "again": "object"})

        # The client's own statistics page runs its analysis (an empty folder
        # but for one record) and reports it.
        s.type_address("balvek://app/stats/?report=" + port)
        wait_for(lambda: any(path == "/run" for path, _ in s.server.posts), 30, "the statistics page's run")

        # The header goes to the service's host alone: not to the other
        # site, nor to the same server named otherwise.
        self.assertTrue(foreign.requests)
        for path, headers in zip(foreign.requests, foreign.headers):
            self.assertNotIn("Balvek-Client-Type", headers, path)
        for path, headers in zip(s.server.requests, s.server.headers):
            expected = "default" if headers.get("Host") == service else None
            self.assertEqual(headers.get("Balvek-Client-Type"), expected, (path, headers.get("Host")))
        self.assertIn("localhost:" + port, [h.get("Host") for h in s.server.headers])
        self.assertIsNone(s.client.process.poll())

    def test_a_page_asking_for_the_save_dialog_in_a_loop_is_answered_each_time(self):
        page = PAGE_HEAD % "Asking" + """
function ask() {
  var f = window.external.mjCommand("CREATEINSTANCE::FILE1.0"), refusals = 0;
  while (!f.open("default", ".txt", "Again")) { ++refusals; report("refused", refusals); }
  f.write("kept"); f.close();
  report("saved", refusals);
}
</script></head><body><button onclick="ask()" style="width:200px;height:100px">ask</button></body></html>"""
        s = self.start({"/0/": page, "/0/after.html": PAGE_HEAD % "After" + "</script></head></html>"}, games=1)
        s.wait_title("Asking")
        s.click(100, 27 + 50)
        # Each refusal is followed by a new dialog (a new window); the page's
        # reports of them travel only while no question holds it.
        dialog = None
        for n in range(6):
            dialog = wait_for(lambda: [d for d in s.windows_named("Again") if d != dialog], 15,
                              "question %d" % (n + 1))[0]
            s.xdotool("windowfocus", "--sync", dialog)
            time.sleep(0.5)  # a dialog drops keys until its widgets are realised
            if n < 5:
                s.xdotool("key", "Escape")
        s.xdotool("key", "ctrl+a")
        s.xdotool("type", "--delay", 5, "looped")
        time.sleep(0.5)  # the name's completion looks at the folder first
        s.xdotool("key", "Return")
        self.assertEqual(wait_for(lambda: self.reports(s, "saved"), 15, "the save")[0], 5)
        wait_for(lambda: sorted(self.reports(s, "refused")) == [1, 2, 3, 4, 5], 15, "the five refusals")
        with open(os.path.join(s.data, "looped.txt")) as saved:
            self.assertEqual(saved.read(), "kept")
        # No dialog is left behind, and the window goes on taking addresses.
        self.assertEqual(s.windows_named("Again"), [])
        s.type_address(s.url("/0/after.html"))
        s.wait_title("After")
        self.assertIsNone(s.client.process.poll())

    def test_a_damaged_cache_file_is_kept_and_told_in_the_status_bar_after_the_run(self):
        damaged = bytes(range(256)) * 20

        def prepare(records):
            subprocess.run([os.path.join(gui_support.BIN, "balvek-recgen"), records, "--games", "3", "--seed", "4"],
                           check=True, capture_output=True, timeout=120)
            data = os.path.join(os.path.dirname(records), "data", "D-ORB", "balvek", "app")
            os.makedirs(data)
            with open(os.path.join(data, "00.dat"), "wb") as out:
                out.write(damaged)

        page = PAGE_HEAD % "Damaged" + ANALYSIS + "analyzeAll(0);</script></head><body></body></html>"
        for language, notice in ((None, "Damaged cache file kept aside"), ("ja", "壊れたキャッシュファイルを別名で残しました")):
            with self.subTest(language=language):
                s = Session(self, {"/0/": page}, settings=CONFIG, before_start=prepare, language=language)
                self.addCleanup(s.close)
                wait_for(lambda: self.reports(s, "end"), 60, "the analysis to end")
                # Shown after the run's "done", where it stays.
                s.wait_status(notice, "")
                kept = [name for name in os.listdir(s.data) if name.startswith("00.dat.damaged-")]
                self.assertEqual(len(kept), 1, os.listdir(s.data))
                with open(os.path.join(s.data, kept[0]), "rb") as copy:
                    self.assertEqual(copy.read(), damaged)
                path = os.path.join(os.path.realpath(s.data), kept[0])
                line = "LogAnaCache kept the damaged file as %s\r\n" % path
                wait_for(lambda: line in s.log_lines(), 10, "the line " + line)
                # The run's results reach the new file (the page's store is
                # saved after each run), which is whole: nothing more is kept.
                cache = os.path.join(s.data, "00.dat")
                wait_for(lambda: gzip.open(cache).read().count("v:".encode("utf-16-le")) == 3, 15,
                         "the results saved")
                self.assertEqual([n for n in os.listdir(s.data) if n.startswith("00.dat.damaged-")], kept)
                s.close()

    def test_killed_web_process_and_hostile_pages_leave_the_client_running(self):
        pages = {
            "/0/": PAGE_HEAD % "Slow" + ANALYSIS + "analyzeAll(60);</script></head><body></body></html>",
            "/0/check.html": PAGE_HEAD % "Check" + """
var cache = window.external.mjCommand("CREATEINSTANCE::LOGANA1.0").cache;
report("cached", keys.filter(function (k) { return cache.get(k) === "v:" + k; }));
</script></head><body></body></html>""",
            "/0/hostile.html": PAGE_HEAD % "Hostile" + ANALYSIS + """
var e = window.external;
report("wrong", [status(function () { return e.mjCalcSyanten14("x", "y", {}, [], null); }),
                 status(function () { return e.mjCommand("CREATEINSTANCE::LOGANA1.0").analyze(5); })]);
analyzeAll(30, function (n) { if (n === "OnSceneBegin") throw new Error("page bug in " + n); });
analyzeAll(30);
setTimeout(function () { location.href = "/0/after.html"; }, 300);
</script></head><body></body></html>""",
            "/0/after.html": PAGE_HEAD % "After" + "</script></head><body>after</body></html>",
        }
        s = self.start(pages, games=40)
        s.wait_title("Slow")
        wait_for(lambda: len(self.reports(s, "stored")) >= 5, 60, "five records stored")
        processes = s.web_processes()
        self.assertTrue(processes, "no web process found")
        stored = self.reports(s, "stored")
        for pid in processes:
            os.kill(pid, signal.SIGKILL)
        wait_for(lambda: not set(processes) & set(s.web_processes()), 10, "the web process gone")
        self.assertIsNone(s.client.process.poll(), "the client goes on")
        # The page that says so takes the killed one's place before anything is typed.
        s.wait_title("This page has stopped")

        # The next page's process finds everything the killed one stored.
        s.server.pages["/0/keys.js"] = "var keys = %s;" % json.dumps(stored)
        s.type_address(s.url("/0/check.html"))
        self.assertEqual(wait_for(lambda: self.reports(s, "cached"), 20, "the cache check")[0], stored)

        s.type_address(s.url("/0/hostile.html"))
        s.wait_title("After", timeout=30)
        self.assertEqual(self.reports(s, "wrong")[0], ["E80020005", "E80070057"])
        s.type_address(s.url("/0/check.html"))
        wait_for(lambda: len(self.reports(s, "cached")) == 2, 20, "the page after the hostile one")
        self.assertIsNone(s.client.process.poll())


if __name__ == "__main__":
    gui_support.main()
