#!/usr/bin/env python3
"""End-to-end tests of the analyzer: balvek-script runs page scripts over
record folders made by balvek-recgen, in a data folder of its own.

usage: analyzer_e2e.py BIN_DIR [unittest arguments, e.g. E2E.test_full_run]
"""
import gzip
import http.server
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", "..", ".."))
BIN = None


class LogListener:
    """The client's diagnostic datagrams on 127.0.0.1:514. The tests that
    listen hold the port as a CTest resource; a process outside the run (a
    test run beside this one) may still hold it for a while: the listener
    waits for it rather than miss the lines. The listeners of one test
    process share one socket, each seeing the lines from its own start."""

    sock = None
    users = 0
    received = []

    def __init__(self):
        cls = LogListener
        if cls.sock is None:
            sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
            deadline = time.monotonic() + 120
            while True:
                try:
                    sock.bind(("127.0.0.1", 514))
                    break
                except OSError:
                    if time.monotonic() > deadline:
                        sock.close()
                        raise
                    time.sleep(0.2)
            sock.settimeout(0.2)
            cls.sock, cls.received = sock, []
        cls.users += 1
        self.start = len(cls.received)
        self.open = True

    @property
    def lines(self):
        return LogListener.received[self.start:]

    def read(self):
        try:
            while True:
                data = LogListener.sock.recv(4096)
                LogListener.received.append(data.rstrip(b"\0").decode("utf-8", "replace"))
        except socket.timeout:
            pass
        return self.lines

    def close(self):
        if not self.open:
            return
        self.open = False
        LogListener.users -= 1
        if LogListener.users == 0:
            LogListener.sock.close()
            LogListener.sock = None


class RecordServer:
    """The service's web host on 127.0.0.1: answers "/0/log/?ID" from a table."""

    def __init__(self, answers):
        self.answers = answers  # id -> (status, body bytes)
        self.requests = []
        outer = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                record_id = self.path.split("?", 1)[1] if "?" in self.path else ""
                outer.requests.append(self.path)
                status, body = outer.answers.get(record_id, (404, b"not here"))
                self.send_response(status)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    @property
    def host(self):
        return "127.0.0.1:%d" % self.server.server_address[1]

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def record_files(folder):
    found = []
    for base, _, files in os.walk(os.path.join(folder, "log")):
        found += [os.path.join(base, f) for f in files if f.lower().endswith(".mjlog")]
    return sorted(found)


def name_of(path):
    return os.path.basename(path)[:-len(".mjlog")]


def game_type(name):
    return int(name[13:17], 16)


class E2E(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="balvek-e2e-")
        self.env = dict(os.environ, XDG_DATA_HOME=os.path.join(self.tmp, "data"), HOME=os.path.join(self.tmp, "home"))
        self.env.pop("BALVEK_SERVICE_HOST", None)
        os.makedirs(self.env["HOME"])
        self.records = os.path.join(self.tmp, "records")

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def generate(self, games, seed=1):
        subprocess.run([os.path.join(BIN, "balvek-recgen"), self.records, "--games", str(games), "--seed", str(seed)],
                       check=True, capture_output=True)
        return record_files(self.records)

    def run_script(self, script, *args, options=(), timeout=120):
        path = script if os.path.isabs(script) else os.path.join(HERE, script)
        command = [os.path.join(BIN, "balvek-script"), "--record-folder", self.records, *options, path, *args]
        os.makedirs(self.records, exist_ok=True)
        done = subprocess.run(command, env=self.env, capture_output=True, timeout=timeout)
        return done.returncode, done.stdout.decode("utf-8", "replace"), done.stderr.decode("utf-8", "replace")

    def probe(self, **cfg):
        options = cfg.pop("options", ())
        return self.run_script("probe.js", json.dumps(cfg), options=options)

    @staticmethod
    def lines(out, tag):
        return [l.split(" ", 1)[1] if " " in l else "" for l in out.splitlines() if l.split(" ", 1)[0] == tag]

    # ---- full runs -------------------------------------------------------

    def test_full_run_with_every_callback_and_the_cache_across_two_runs(self):
        files = self.generate(12, seed=3)
        listener = LogListener()
        try:
            code, out, err = self.probe(store=True)
            lines = listener.read()
        finally:
            listener.close()
        self.assertEqual(code, 0, err)
        self.assertEqual(len(self.lines(out, "ENUMLOG")), 12)
        logs = self.lines(out, "LOG")
        self.assertEqual(len(logs), 12)
        names = [l.split(" ")[0] for l in logs]
        self.assertEqual(names, sorted(names, reverse=True), "newest first by default")
        self.assertEqual([l.split(" ")[1] for l in logs], ["%d/12" % i for i in range(12)])
        end = self.lines(out, "END")
        self.assertEqual(end, ["12/12 types ok"])
        counts = dict(kv.split("=") for kv in self.lines(out, "COUNTS")[0].split(" "))
        for name in ("OnAnalyzeBegin", "OnEnumLog", "OnLogBegin", "OnSceneBegin", "OnTsumo", "OnDahai", "OnAgari",
                     "OnSceneEnd", "OnLogEnd"):
            self.assertIn(name, counts)
        self.assertNotIn("OnEnumCache", counts, "nothing cached yet")
        self.assertIn("Scanning ... log", err)
        self.assertIn("Analyzing 11/12", err)
        self.assertTrue(err.rstrip().endswith("done"), err[-300:])
        cache_file = os.path.join(self.env["XDG_DATA_HOME"], "D-ORB", "balvek", "app", "00.dat")
        self.assertTrue(os.path.exists(cache_file))
        self.assertIn("----- profile -----\r\n", lines)
        profile = lines[lines.index("----- profile -----\r\n") + 1:]
        tsumo = [l for l in profile if l.startswith("OnTsumo ")]
        self.assertEqual(len(tsumo), 1)
        self.assertRegex(tsumo[0], r"^OnTsumo +\d+ +%s\r\n$" % counts["OnTsumo"])
        self.assertTrue(any(re.match(r"^total=\d+ run=\d+\r\n$", l) for l in profile))
        self.assertIn("nDownload=0 vLogList=12\r\n", lines)

        # A second run of the program: 00.dat survived, and the cache pass
        # hands out both key forms, newest first.
        code, out, err = self.probe(select=False)
        self.assertEqual(code, 0, err)
        cached = self.lines(out, "ENUMCACHE")
        full = [c for c in cached if not c.startswith("plain-")]
        plain = [c for c in cached if c.startswith("plain-")]
        self.assertEqual(len(full), 12)
        self.assertTrue(plain)
        for line in full:
            key, count, filetw = line.split(" ")[:3]
            self.assertEqual(count, "2")
            self.assertEqual(filetw, key)
        for line in plain:
            self.assertEqual(line.split(" ")[1:3], ["1", "-"])
        keys = [c.split(" ")[0] for c in cached]
        self.assertEqual(keys, sorted(keys, reverse=True))
        self.assertIn("Analyzing cache 0/%d" % len(cached), err)
        self.assertEqual(self.lines(out, "LOG"), [], "nothing selected")

    def test_sort_orders(self):
        self.generate(8, seed=5)
        for sort_as, newest_first in ((None, True), ("CTimeAscent", False), ("CTimeDescent", True),
                                      ("ctimeascent", True)):
            cfg = {} if sort_as is None else {"sortAs": sort_as}
            code, out, err = self.probe(callbacks=["OnEnumLog", "OnLogBegin", "OnAnalyzeEnd"], **cfg)
            self.assertEqual(code, 0, err)
            names = [l.split(" ")[0] for l in self.lines(out, "LOG")]
            self.assertEqual(len(names), 8)
            self.assertEqual(names, sorted(names, reverse=newest_first), sort_as)

    def test_game_type_filters(self):
        files = self.generate(30, seed=7)
        types = [game_type(name_of(f)) for f in files]
        for cfg, passes in (
                ({}, lambda t: True),
                ({"enumMatchMask": 0x10, "enumMatch": 0x10}, lambda t: t & 0x10 == 0x10),
                ({"enumSkipMask": 0x80, "enumSkip": 0x80}, lambda t: t & 0x80 != 0x80),
                ({"enumMatchMask": 0x1, "enumMatch": 0x1, "enumSkipMask": 0x20, "enumSkip": 0x20},
                 lambda t: t & 1 == 1 and t & 0x20 != 0x20)):
            code, out, err = self.probe(callbacks=["OnEnumLog", "OnAnalyzeEnd"], select=False, **cfg)
            self.assertEqual(code, 0, err)
            seen = sorted(int(l.split(" ")[1]) for l in self.lines(out, "ENUMLOG"))
            self.assertEqual(seen, sorted(t for t in types if passes(t)), cfg)
        self.assertGreater(len(set(types)), 1, "the corpus has several game types")

    # ---- ending a run ----------------------------------------------------

    def seed_cache(self):
        code, out, err = self.probe(store=True, callbacks=["OnEnumLog", "OnLogBegin", "OnLogEnd"])
        self.assertEqual(code, 0, err)

    def test_stop_in_each_pass_still_finishes(self):
        self.generate(6, seed=9)
        self.seed_cache()
        for where, replayed in (("OnEnumCache", 0), ("OnEnumLog", 0), ("OnLogBegin", 1)):
            code, out, err = self.probe(stopIn=where)
            self.assertEqual(code, 0, err)
            self.assertEqual(self.lines(out, "STOP"), [where])
            if where == "OnEnumCache":
                self.assertEqual(len(self.lines(out, "ENUMCACHE")), 1)
                self.assertEqual(self.lines(out, "ENUMLOG"), [])
            if where == "OnEnumLog":
                self.assertEqual(len(self.lines(out, "ENUMLOG")), 1)
            self.assertEqual(len(self.lines(out, "LOG")), replayed, where)
            end = self.lines(out, "END")
            self.assertEqual(len(end), 1, where)
            progress, total = end[0].split(" ")[0].split("/")
            self.assertEqual(progress, total)
            self.assertTrue(err.rstrip().endswith("done"), where)

    def test_failing_callback_in_each_pass(self):
        files = self.generate(4, seed=11)
        self.seed_cache()
        for where, error, finishes in (("OnEnumCache", 2, True), ("OnEnumLog", 1, False), ("OnTsumo", 3, False)):
            code, out, err = self.probe(failIn=where)
            # The page goes on after its callback threw; a run that ended
            # without OnAnalyzeEnd makes the exit status 1.
            self.assertEqual(code, 0 if finishes else 1, where)
            self.assertIn("failing in " + where, err)
            self.assertRegex(err, r"ERROR\(%d\) hr=80020009 " % error)
            if finishes:  # only the cache pass ends; the records are still analysed
                self.assertEqual(len(self.lines(out, "LOG")), len(files), where)
                self.assertEqual(len(self.lines(out, "END")), 1, where)
                self.assertIn("done", err.splitlines())
            else:
                self.assertEqual(self.lines(out, "END"), [], where)
                self.assertNotIn("done", err.splitlines())

    def test_second_analyze_during_a_run_is_refused(self):
        self.generate(3, seed=13)
        code, out, err = self.probe(secondIn="OnEnumLog")
        self.assertEqual(code, 0, err)
        self.assertEqual(self.lines(out, "SECOND"), ["refused 8000ffff"])
        self.assertIn("THREAD IS NOT EMPTY", err)
        self.assertEqual(self.lines(out, "OTHER"), [])
        self.assertEqual(len(self.lines(out, "LOG")), 3, "the run goes on with its own page")
        self.assertEqual(self.lines(out, "END"), ["3/3 types ok"])

    def test_next_run_started_from_on_analyze_end(self):
        self.generate(3, seed=14)
        code, out, err = self.probe(runs=2)
        self.assertEqual(code, 0, err)
        self.assertEqual(self.lines(out, "END"), ["3/3 types ok", "3/3 types ok"])
        self.assertEqual(len(self.lines(out, "LOG")), 6)
        self.assertEqual(err.splitlines().count("done"), 2)
        self.assertNotIn("TICK ALREADY ATTACHED", err)
        self.assertNotIn("DETACH UNKNOWN", err)

    def test_page_going_away_during_a_run(self):
        self.generate(5, seed=15)
        listener = LogListener()
        try:
            start = time.monotonic()
            code, out, err = self.probe(exitIn="OnLogBegin")
            elapsed = time.monotonic() - start
            lines = listener.read()
        finally:
            listener.close()
        self.assertEqual(code, 3, err)
        self.assertEqual(self.lines(out, "EXIT"), ["OnLogBegin"])
        self.assertEqual(self.lines(out, "END"), [])
        self.assertNotIn("[Error]", err)
        self.assertLess(elapsed, 30)
        self.assertIn("IDispatchLogAnaImpl DESTRUCT\r\n", lines)
        self.assertIn("KillThread end\r\n", lines)
        self.assertIn("LogAnaThread DESTRUCT\r\n", lines)

    # ---- bad records -----------------------------------------------------

    def mix_bad_records(self):
        """Twelve records, five of them spoiled in the ways a real folder holds:
        two cut gzip files, a special lobby's record with GO attributes of its
        own (a real record), a hand that discards a tile it does not hold, and
        a line break before the header. Returns the names by what was done."""
        files = self.generate(12, seed=17)
        names = {}
        for key in ("cut1", "cut2"):
            path = files[{"cut1": 1, "cut2": 3}[key]]
            data = open(path, "rb").read()
            open(path, "wb").write(data[:len(data) // 2])
            names[key] = path
        text = lambda path: gzip.decompress(open(path, "rb").read()).decode("utf-8")
        write = lambda path, t: open(path, "wb").write(gzip.compress(t.encode("utf-8")))
        special = files[5]
        changed = re.sub(r'<GO type="(\d+)"', r'<GO type="\1" title="%E5%A4%A7%E4%BC%9A" rule="0041,1" '
                         r'ranking="3" csrule="0,1,30"', text(special), count=1)
        self.assertIn("csrule", changed)
        write(special, changed)
        names["special"] = special
        hand = files[7]
        t = text(hand)
        other = re.search(r'hai1="(\d+)', t).group(1)  # a tile in seat 1's hand
        first = re.search(r"<D(\d+)/>", t)
        write(hand, t[:first.start()] + "<D%s/>" % other + t[first.end():])
        names["hand"] = hand
        write(files[9], "\r\n" + text(files[9]))
        names["header"] = files[9]
        return files, names

    def test_bad_records_end_only_themselves(self):
        files, bad = self.mix_bad_records()
        code, out, err = self.probe(sortAs="CTimeAscent")
        self.assertEqual(code, 0, err)
        replayed = [l.split(" ")[0] for l in self.lines(out, "LOG")]
        skipped = {name_of(bad[k]) for k in ("cut1", "cut2", "header")}
        self.assertEqual(replayed, [name_of(f) for f in files if name_of(f) not in skipped])
        self.assertEqual(self.lines(out, "END"), ["12/12 types ok"])
        self.assertTrue(err.rstrip().endswith("done"), err[-300:])
        # One box per kind of message: the second cut file is only a status.
        self.assertEqual(err.count("INVALID FILE\r\n"), 1, err)
        self.assertIn("INVALID FILE\r\n" + bad["cut1"], err)
        self.assertEqual(err.count("INVALID TEHAI hai136="), 1)
        for key in ("cut1", "cut2", "hand"):
            self.assertIn("ERROR(3) hr=80004005 " + name_of(bad[key]) + "\n", err)
        self.assertIn("ERROR(3) hr=1 " + name_of(bad["header"]) + "\n", err)
        self.assertNotIn("INVALID ATTR", err, "a special lobby's record is a real record")

        # The example script under --quiet: its table, and the errors without
        # the progress.
        stats = os.path.join(ROOT, "scripts", "stats.js")
        code, out, err = self.run_script(stats, options=("--quiet",))
        self.assertEqual(code, 0, err)
        self.assertRegex(out, r"records: \d+ \(0 from the cache, \d+ replayed\)")
        self.assertIn("ERROR(3) hr=1 " + name_of(bad["header"]), err)
        self.assertEqual(err.count("INVALID FILE\r\n"), 1, err)
        self.assertNotIn("Analyzing", err)
        self.assertNotIn("done", err.splitlines())
        # The cache holds the good records, so a second run meets the bad
        # ones again and still ends with its table.
        code, again, err = self.run_script(stats, options=("--quiet",))
        self.assertEqual(code, 0, err)
        self.assertRegex(again, r"records: \d+ \(\d+ from the cache, 0 replayed\)")
        self.assertIn("ERROR(3) hr=80004005 " + name_of(bad["cut2"]), err)

    def test_invalid_file_name_is_passed_over_and_unusable_folder_fails(self):
        self.generate(2, seed=19)
        open(os.path.join(self.records, "log", "abc.mjlog"), "wb").close()
        code, out, err = self.probe()
        self.assertEqual(code, 0, err)
        self.assertIn("INVALID LOG FILENAME\r\nabc.mjlog", err)
        self.assertEqual(len(self.lines(out, "LOG")), 2)
        self.assertEqual(self.lines(out, "END"), ["2/2 types ok"])
        shutil.rmtree(os.path.join(self.records, "log"))
        code, out, err = self.probe()
        self.assertEqual(code, 1, "the run ended in an error without OnAnalyzeEnd")
        self.assertIn("牌譜保存フォルダが利用できません", err)
        self.assertEqual(self.lines(out, "END"), [])

    # ---- downloads -------------------------------------------------------

    def placeholders(self, count, seed):
        """Records moved to the server's table; empty files left in their place."""
        files = self.generate(count, seed=seed)
        bodies = {}
        for f in files:
            bodies[name_of(f).split("&")[0]] = open(f, "rb").read()
            open(f, "wb").close()
        return files, bodies

    def probe_with_server(self, answers):
        """A probe run whose service host is a record server answering from `answers`."""
        server = RecordServer(answers)
        try:
            self.env["BALVEK_SERVICE_HOST"] = server.host
            return server, self.probe()
        finally:
            server.close()

    def test_placeholders_are_downloaded_then_replayed(self):
        files, bodies = self.placeholders(4, seed=21)
        server, (code, out, err) = self.probe_with_server({k: (200, v) for k, v in bodies.items()})
        self.assertEqual(code, 0, err)
        self.assertEqual(len(server.requests), 4)
        self.assertTrue(all(r.startswith("/0/log/?") for r in server.requests))
        self.assertIn("Downloading 4/4 ", err)
        self.assertIn("Downloading 1/4 ", err)
        for f in files:
            self.assertEqual(open(f, "rb").read(), bodies[name_of(f).split("&")[0]])
        self.assertEqual(len(self.lines(out, "LOG")), 4)
        self.assertEqual(self.lines(out, "END"), ["4/4 types ok"])

    def test_download_failures_stop_after_five(self):
        files, bodies = self.placeholders(7, seed=23)
        server, (code, out, err) = self.probe_with_server({})
        self.assertEqual(code, 1, err)
        self.assertEqual(len(server.requests), 5)
        box = err[err.index("DOWNLOAD FAILED"):]
        self.assertEqual(len([f for f in files if f in box]), 5)
        self.assertEqual(self.lines(out, "LOG"), [])
        self.assertEqual(self.lines(out, "END"), [])
        self.assertTrue(all(os.path.getsize(f) == 0 for f in files), "placeholders stay placeholders")

    def test_download_answers_that_are_no_record(self):
        for answer, message in (((200, b""), "EMPTY LOG FILE"), ((200, b"<mjloggm/>"), "INVALID LOG FORMAT")):
            files, bodies = self.placeholders(1, seed=25)
            server, (code, out, err) = self.probe_with_server({list(bodies)[0]: answer})
            self.assertIn(message + "\r\n" + files[0], err)
            self.assertEqual(self.lines(out, "END"), [])
            shutil.rmtree(self.records)

    # ---- the other objects and notices -----------------------------------

    def test_file_object_through_the_console_dialog(self):
        target = os.path.join(self.tmp, "saved.txt")
        script = os.path.join(self.tmp, "save.js")
        with open(script, "w") as f:
            f.write('var file = window.external.mjCommand("CREATEINSTANCE::FILE1.0");\n'
                    'var opened = file.open("default", ".txt", "統計");\n'
                    'print("opened " + opened);\n'
                    'if (opened) { file.write("a"); file.write("b\\r\\n牌譜"); file.close(); }\n')
        code, out, err = self.run_script(script)
        self.assertEqual(out, "opened false\n")
        code, out, err = self.run_script(script, options=("--save-as", target))
        self.assertEqual(out, "opened true\n", err)
        self.assertEqual(open(target, "rb").read(), "ab\r\n牌譜".encode("utf-8"))
        code, out, err = self.run_script(script, options=("--save-as", target, "--answer", "no"))
        self.assertEqual(out, "opened false\n")
        self.assertIn("already exists", err)
        code, out, err = self.run_script(script, options=("--save-as", target, "--answer", "yes"))
        self.assertEqual(out, "opened true\n")

    def test_game_notices_and_placeholders(self):
        os.makedirs(self.records)
        self.env["BALVEK_SERVICE_HOST"] = "127.0.0.1:9"
        script = os.path.join(self.tmp, "notice.js")
        record_id = "2011010512gm-0009-0000-0123abcd&tw=1"
        with open(script, "w") as f:
            f.write('window.external.startGame("%s");\nwindow.external.startGame();\n'
                    'window.external.trayPopup("お知らせ");\n' % record_id)
        code, out, err = self.run_script(script, options=("--address", "http://127.0.0.1:9/1/script/"))
        self.assertEqual(err.count("[BALVEK] このURLからは利用できません"), 3)
        self.assertFalse(os.path.exists(os.path.join(self.records, "log")))
        code, out, err = self.run_script(script, options=("--address", "http://127.0.0.1:9/0/?lobby=1"))
        self.assertIn("[BALVEK] 牌譜情報を記録しました\n" + record_id, err)
        self.assertIn("[BALVEK] 対局開始", err)
        self.assertIn("[BALVEK] お知らせ", err)
        placeholder = os.path.join(self.records, "log", "201101", record_id + ".mjlog")
        self.assertEqual(os.path.getsize(placeholder), 0)

    def test_example_statistics_script(self):
        self.generate(25, seed=27)
        stats = os.path.join(ROOT, "scripts", "stats.js")
        code, out, err = self.run_script(stats, options=("--quiet",))
        self.assertEqual(code, 0, err)
        self.assertRegex(out, r"player +games +rounds +win +deal-in +riichi +call +avg win +avg deal-in +avg place")
        self.assertIn("records: 25 (0 from the cache, 25 replayed)", out)
        games = sum(int(l.split()[-9]) for l in out.splitlines()[1:-1])
        self.assertEqual(games, 25)
        code, again, err = self.run_script(stats, options=("--quiet",))
        self.assertIn("records: 25 (25 from the cache, 0 replayed)", again)
        self.assertEqual(again.splitlines()[:-1], out.splitlines()[:-1], "the same table from the cache")

    def test_a_record_is_one_entry_into_the_engine(self):
        """The page's callbacks of a record are nested in one call into the
        engine: promise reactions they queue run when the record is over,
        after its OnLogEnd and before the next record's OnLogBegin; the
        callbacks themselves, their order and arguments are untouched."""
        self.generate(3, seed=31)
        script = os.path.join(self.tmp, "entries.js")
        with open(script, "w") as f:
            f.write("""
var a = window.external.mjCommand("CREATEINSTANCE::LOGANA1.0");
var log = [], draws = 0;
function later(what) { Promise.resolve().then(function () { log.push(what); }); }
a.analyze({
  Array: Array,
  OnEnumLog: function () { return true; },
  OnLogBegin: function (info, players) { log.push("begin"); later("after-begin"); },
  OnTsumo: function (who, hai) { if (draws++ === 0) later("after-tsumo"); },
  OnLogEnd: function (owari) { log.push("end"); draws = 0; },
  OnAnalyzeEnd: function () { print("LOG " + log.join(" ")); }
});
""")
        code, out, err = self.run_script(script, options=("--quiet",))
        self.assertEqual(code, 0, err)
        self.assertEqual(self.lines(out, "LOG"), [" ".join(["begin end after-begin after-tsumo"] * 3)])

    # ---- how a run ends ----------------------------------------------------

    def stats_command(self, *options):
        return [os.path.join(BIN, "balvek-script"), "--record-folder", self.records, *options,
                os.path.join(ROOT, "scripts", "stats.js")]

    def stats_again(self):
        """A second, quiet stats run: its table and (from the cache, replayed)."""
        done = subprocess.run(self.stats_command("--quiet"), env=self.env, capture_output=True, timeout=300)
        out = done.stdout.decode("utf-8")
        self.assertEqual(done.returncode, 0, done.stderr.decode("utf-8", "replace"))
        counts = re.search(r"records: (\d+) \((\d+) from the cache, (\d+) replayed\)", out)
        self.assertIsNotNone(counts, out)
        return out.splitlines()[:-1], [int(n) for n in counts.groups()]

    def test_output_closed_by_its_reader_keeps_the_run(self):
        self.generate(20, seed=29)
        read_end, write_end = os.pipe()
        os.close(read_end)  # as `| head` leaves it once head has gone
        try:
            done = subprocess.run(self.stats_command("--quiet"), env=self.env, stdout=write_end,
                                  stderr=subprocess.PIPE, timeout=300)
        finally:
            os.close(write_end)
        self.assertEqual(done.returncode, 0, done.stderr.decode("utf-8", "replace"))
        table, counts = self.stats_again()
        self.assertEqual(counts, [20, 20, 0], "the first run's results were saved")

    def test_signal_stops_the_run_and_keeps_what_the_page_stored(self):
        self.generate(300, seed=31)
        data = self.env["XDG_DATA_HOME"]
        self.env["XDG_DATA_HOME"] = os.path.join(self.tmp, "reference")
        reference, counts = self.stats_again()
        self.assertEqual(counts, [300, 0, 300])
        for sig in (signal.SIGTERM, signal.SIGINT):
            shutil.rmtree(data, ignore_errors=True)
            self.env["XDG_DATA_HOME"] = data
            run = subprocess.Popen(self.stats_command(), env=self.env, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE)
            try:
                seen = []
                for line in run.stderr:
                    seen.append(line.decode("utf-8", "replace").rstrip("\n"))
                    progress = re.match(r"Analyzing (\d+)/300$", seen[-1])
                    if progress and int(progress.group(1)) >= 10:
                        run.send_signal(sig)
                        break
                out, err = run.communicate(timeout=120)
            finally:
                if run.poll() is None:
                    run.kill()
                    run.wait()
            err = "\n".join(seen) + err.decode("utf-8", "replace")
            self.assertEqual(run.returncode, -sig, "ended by the signal: " + err[-500:])
            self.assertNotIn("done", err.splitlines(), "the run was stopped")
            self.assertEqual(out, b"", "no OnAnalyzeEnd")
            # The next run replays only what the first did not store, and
            # the table is the one of an uninterrupted run.
            table, (total, cached, replayed) = self.stats_again()
            self.assertEqual(total, 300)
            self.assertGreaterEqual(cached, 10, sig)
            self.assertLess(cached, 300, sig)
            self.assertEqual(table, reference, sig)
            _, counts = self.stats_again()
            self.assertEqual(counts, [300, 300, 0])


if __name__ == "__main__":
    BIN = os.path.abspath(sys.argv[1])
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:], verbosity=2)
