#!/usr/bin/env python3
"""End-to-end tests of the analysis cache file through balvek-script and
scripts/stats.js: a damaged 00.dat is kept aside and named once, and a cache
that cannot be saved fails the run.

usage: cache_file_e2e.py BIN_DIR [unittest arguments, e.g. CacheFile.test_full_disk_fails_the_run_once]
"""
import os
import random
import re
import subprocess
import sys
import unittest

import analyzer_e2e
from analyzer_e2e import E2E, ROOT, LogListener

STATS = os.path.join(ROOT, "scripts", "stats.js")
NOTICE = re.compile(r"^The analysis cache file was damaged; it is kept as (/.*)$")
# The runner's last line, in English or in Japanese.
COUNTS = re.compile(r"records: (\d+) \((\d+) from the cache, (\d+) replayed\)|"
                    r"牌譜：(\d+)件（キャッシュから(\d+)件、解析(\d+)件）")


class CacheFile(E2E):
    def setUp(self):
        super().setUp()
        self.mounted = None
        # English texts unless a test asks for another language.
        self.env["LC_ALL"] = "C.UTF-8"
        self.env.pop("LANGUAGE", None)

    def tearDown(self):
        if self.mounted:
            subprocess.run(["umount", self.mounted], check=False)
        super().tearDown()

    @property
    def data_folder(self):
        return os.path.join(self.env["XDG_DATA_HOME"], "D-ORB", "balvek", "app")

    def cache_file(self):
        return os.path.join(self.data_folder, "00.dat")

    def stats(self):
        code, out, err = self.run_script(STATS, options=("--quiet",))
        counts = COUNTS.search(out)
        self.assertIsNotNone(counts, out + err)
        return code, out.splitlines()[:-1], [int(n) for n in counts.groups() if n is not None], err

    def test_damaged_cache_file_is_kept_and_named_once(self):
        self.generate(30, seed=41)
        code, table, counts, err = self.stats()
        self.assertEqual((code, counts), (0, [30, 0, 30]), err)
        with open(self.cache_file(), "rb") as f:
            whole = f.read()
        cut = whole[:len(whole) // 2]
        rng = random.Random(5)
        damages = [("random bytes", bytes(rng.randrange(256) for _ in range(5000)), 0),
                   ("gzip stream cut short", cut, None)]
        for name, damaged, cached in damages:
            with self.subTest(name):
                with open(self.cache_file(), "wb") as f:
                    f.write(damaged)
                listener = LogListener()
                try:
                    code, again, (total, from_cache, replayed), err = self.stats()
                    lines = listener.read()
                finally:
                    listener.close()
                self.assertEqual(code, 0, err)
                self.assertEqual(again, table, "the same table, from what could be read and replays")
                self.assertEqual((total, from_cache + replayed), (30, 30))
                if cached is not None:
                    self.assertEqual(from_cache, cached)
                else:
                    self.assertGreater(from_cache, 0, "entries before the cut were read")
                    self.assertLess(from_cache, 30)
                notices = [m.group(1) for m in map(NOTICE.match, err.splitlines()) if m]
                self.assertEqual(len(notices), 1, err)
                kept = notices[0]
                self.assertEqual(os.path.dirname(kept), os.path.realpath(self.data_folder))
                self.assertRegex(os.path.basename(kept), r"^00\.dat\.damaged-\d{8}-\d{6}(-\d+)?$")
                with open(kept, "rb") as f:
                    self.assertEqual(f.read(), damaged, "kept byte for byte")
                self.assertIn("LogAnaCache kept the damaged file as %s\r\n" % kept, lines)
                # The file written in its place is whole: the next run reads
                # every result from it and keeps nothing aside.
                code, third, counts, err = self.stats()
                self.assertEqual((code, counts), (0, [30, 30, 0]), err)
                self.assertEqual(third, table)
                self.assertFalse([l for l in err.splitlines() if NOTICE.match(l)], err)
                os.remove(kept)

    def test_the_notice_is_in_the_users_language(self):
        self.generate(3, seed=47)
        os.makedirs(self.data_folder)
        damaged = bytes(random.Random(9).randrange(256) for _ in range(2000))
        with open(self.cache_file(), "wb") as f:
            f.write(damaged)
        self.env["LANGUAGE"] = "ja"
        code, _, _, err = self.stats()
        self.assertEqual(code, 0, err)
        notice = re.search(r"^解析キャッシュのファイルが壊れていたため、(/\S+) として残しました$", err, re.M)
        self.assertIsNotNone(notice, err)
        with open(notice.group(1), "rb") as f:
            self.assertEqual(f.read(), damaged)

    def full_disk(self):
        """A data folder on a full disk: a small tmpfs where this test may
        mount one, else every write of the cache's files fails (an
        LD_PRELOAD stand-in). Returns the environment and which ran."""
        data = self.env["XDG_DATA_HOME"]
        os.makedirs(data, exist_ok=True)
        if os.geteuid() == 0 and subprocess.run(["mount", "-t", "tmpfs", "-o", "size=8k", "tmpfs", data],
                                                capture_output=True).returncode == 0:
            self.mounted = data
            return self.env, "tmpfs"
        shim = os.environ.get("BALVEK_TEST_FULL_DISK_WRITE")
        if not shim or not os.path.exists(shim):
            self.skipTest("no tmpfs can be mounted and the full-disk stand-in is not built")
        return dict(self.env, LD_PRELOAD=shim), "write stand-in"

    def test_full_disk_fails_the_run_once(self):
        self.generate(40, seed=43)
        env, kind = self.full_disk()
        sys.stderr.write("full disk: %s\n" % kind)
        # The page stores a result per record, then ends as scriptArgs[0] says.
        script = os.path.join(self.tmp, "store_then.js")
        with open(script, "w") as f:
            f.write("""
var analyzer = window.external.mjCommand("CREATEINSTANCE::LOGANA1.0");
var cache = analyzer.cache, n = 0;
analyzer.analyze({ Array: Array,
  OnEnumLog: function (info) { return true; },
  OnLogEnd: function (info) { cache.set(info, new Array(300).join("result " + n++ + ";"), "owner"); },
  OnAnalyzeEnd: function () {
    print("stored " + n);
    if (scriptArgs[0] === "exit()") exit();
    else if (scriptArgs[0]) exit(parseInt(scriptArgs[0], 10));
  } });
""")
        runs = ((STATS, [], 1, "records: 40 (0 from the cache, 40 replayed)"),
                (script, [], 1, "stored 40"), (script, ["exit()"], 1, "stored 40"), (script, ["7"], 7, "stored 40"),
                (script, ["0"], 0, "stored 40"))
        for path, args, status, output in runs:
            with self.subTest(script=os.path.basename(path), args=args):
                command = [os.path.join(analyzer_e2e.BIN, "balvek-script"), "--record-folder", self.records,
                           "--quiet", path, *args]
                done = subprocess.run(command, env=env, capture_output=True, timeout=300)
                err = done.stderr.decode("utf-8", "replace")
                self.assertIn(output, done.stdout.decode("utf-8"), err)
                self.assertEqual(done.returncode, status, err)
                self.assertEqual(err.count("SaveCache"), 1, err)
                self.assertFalse(os.path.exists(self.cache_file() + ".new"), "the failed file is removed")


if __name__ == "__main__":
    analyzer_e2e.BIN = os.path.abspath(sys.argv[1])
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:], verbosity=2)
