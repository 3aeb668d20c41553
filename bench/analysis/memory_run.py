#!/usr/bin/env python3
"""Peak resident memory of one long analysis run, at checkpoints.

usage: memory_run.py [--checkpoints 10000,50000,100000] BIN_DIR RECORD_FOLDER

balvek-script runs a page with every callback registered (each one counts
its calls and reads what it is handed: the record object, the players'
hands and shanten, the arrays) over every record of RECORD_FOLDER, in a
data folder of its own. The page prints a line when it has replayed each
checkpoint's number of records; at that line this script reads the
process's peak resident size (VmHWM) and current size (VmRSS) from /proc.
The run's memory is flat when the peak at the last checkpoint is within 10%
of the peak at the first: nothing grows with the number of records.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

PAGE = """
var a = window.external.mjCommand("CREATEINSTANCE::LOGANA1.0");
var marks = %s, next = 0, seats = null, sum = 0;
var n = { begin: 0, cache: 0, enumLog: 0, log: 0, scene: 0, tsumo: 0, dahai: 0, naki: 0, dora: 0,
          reach: 0, agari: 0, ryuukyoku: 0, sceneEnd: 0, logEnd: 0 };
a.analyze({
  Array: Array,
  OnAnalyzeBegin: function () { n.begin++; },
  OnEnumCache: function (key) { n.cache++; },
  OnEnumLog: function (info) { n.enumLog++; return info.filetw.length > 0; },
  OnLogBegin: function (info, players) { n.log++; seats = players; sum += players[0].un.length + info.wGameType; },
  OnSceneBegin: function (s0, s1, s2, s3, s4, dora) { n.scene++; sum += dora.length; },
  OnTsumo: function (who, hai) { n.tsumo++; sum += seats[who].tehai.syanten(); },
  OnDahai: function (who, hai) { n.dahai++; sum += seats[who].tehai.syanten(); },
  OnNaki: function (who, m, type, from, t0, t1, t2, t3) { n.naki++; },
  OnDora: function (hai) { n.dora++; },
  OnReach: function (who) { n.reach++; },
  OnAgari: function (who, t0, t1, t2, yaku, extra, ura, sc, pao, from) { n.agari++; sum += yaku.length + sc.length; },
  OnRyuukyoku: function (type, sc, tenpai) { n.ryuukyoku++; sum += tenpai.length; },
  OnSceneEnd: function () { n.sceneEnd++; },
  OnLogEnd: function (owari) {
    n.logEnd++;
    if (next < marks.length && n.logEnd === marks[next]) { print("mark " + marks[next]); next++; }
  },
  OnAnalyzeEnd: function () {
    var parts = [];
    for (var k in n) parts.push(k + "=" + n[k]);
    print("counts " + parts.join(" ") + " sum=" + sum);
  }
});
"""


def proc_kb(pid, field):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--checkpoints", default="10000,50000,100000")
    parser.add_argument("bin_dir")
    parser.add_argument("record_folder")
    args = parser.parse_args()
    marks = [int(m) for m in args.checkpoints.split(",")]

    tmp = tempfile.mkdtemp(prefix="balvek-memory-")
    try:
        page = os.path.join(tmp, "page.js")
        with open(page, "w") as f:
            f.write(PAGE % marks)
        env = dict(os.environ, XDG_DATA_HOME=os.path.join(tmp, "data"))
        command = [os.path.join(args.bin_dir, "balvek-script"), "--quiet", "--record-folder",
                   os.path.abspath(args.record_folder), page]
        start = time.monotonic()
        run = subprocess.Popen(command, env=env, stdout=subprocess.PIPE, text=True)
        rows = []
        counts = None
        for line in run.stdout:
            if line.startswith("mark "):
                rows.append((int(line.split()[1]), proc_kb(run.pid, "VmHWM"), proc_kb(run.pid, "VmRSS"),
                             time.monotonic() - start))
            elif line.startswith("counts "):
                counts = line.strip()
        code = run.wait()
    finally:
        shutil.rmtree(tmp, ignore_errors=True)

    print("%10s %12s %12s %9s" % ("records", "peak MiB", "resident MiB", "seconds"))
    for records, hwm, rss, seconds in rows:
        print("%10d %12.1f %12.1f %9.1f" % (records, hwm / 1024, rss / 1024, seconds))
    print(counts or "no counts: the run did not finish")
    if code != 0 or len(rows) != len(marks) or not counts:
        print("run failed: exit %d, %d of %d checkpoints" % (code, len(rows), len(marks)))
        return 1
    growth = rows[-1][1] / rows[0][1] - 1
    print("peak at %d records against %d: %+.1f%% (%s)" %
          (rows[-1][0], rows[0][0], 100 * growth, "flat" if growth <= 0.10 else "GROWS"))
    return 0 if growth <= 0.10 else 2


if __name__ == "__main__":
    sys.exit(main())
