#!/usr/bin/env python3
"""Times the analyzer end to end on generated record folders.

usage: analyzer_run.py [--rounds N] [--baseline [LABEL=]BIN_DIR]... [--no-stats]
                       BIN_DIR [RECORD_FOLDER...] [--generate N[,N...]]

For each folder, in one sitting so that the figures compare (the machine is
shared: every figure is a ratio against zcat of the same files, run just
before each build's runs of a round, by wall time and by CPU time, and the
median over the rounds is reported; the builds take turns in going first):
  zcat      every record decompressed by gzip alone (the floor of reading)
  floor     balvek-script selecting every record with only OnLogEnd (which
            counts): walk, hand-over, decompression and replay, no
            per-event script
  count     the counting page: every callback registered, each counting its
            calls, and the acting hand's tehai.syanten() read on every draw
            and discard (the page work is the boundary itself)
  stats     scripts/stats.js, first run (every record replayed, cache written)
  cached    scripts/stats.js again (every record reported from the cache)
--generate makes folders of N records each with balvek-recgen (of BIN_DIR)
and measures them too: the headline is the count run over 2,000 and 20,000
generated records (goal: at least 1/4 of zcat's rate; the floor run at
least 0.6 of it). --no-stats leaves out the stats and cached runs.
With --baseline, the floor and count runs of a second build (the one before
a change) run in the same rounds, so before and after compare directly; all
builds must print the same counts and syanten sum. --baseline may be given
several times (one build per change, each named by its LABEL).
The profile lines of the stats run give the share of time spent in page
callbacks; peak resident memory comes from /usr/bin/time.
"""
import argparse
import os
import re
import socket
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))

FLOOR_SCRIPT = """
var a = window.external.mjCommand("CREATEINSTANCE::LOGANA1.0");
var logs = 0;
a.analyze({ Array: Array, OnEnumLog: function () { return true; },
            OnLogEnd: function () { logs++; },
            OnAnalyzeEnd: function () { print("records " + a.nTotal + " logEnd=" + logs); } });
"""

GOALS = {"floor": 0.6, "count": 0.25}

COUNT_SCRIPT = """
var a = window.external.mjCommand("CREATEINSTANCE::LOGANA1.0");
var seats = null, sum = 0;
var n = { begin: 0, cache: 0, enumLog: 0, log: 0, scene: 0, tsumo: 0, dahai: 0, naki: 0, dora: 0,
          reach: 0, agari: 0, ryuukyoku: 0, sceneEnd: 0, logEnd: 0 };
a.analyze({
  Array: Array,
  OnAnalyzeBegin: function () { n.begin++; },
  OnEnumCache: function () { n.cache++; },
  OnEnumLog: function () { n.enumLog++; return true; },
  OnLogBegin: function (info, players) { n.log++; seats = players; },
  OnSceneBegin: function (s0, s1, s2, s3, s4, dora) { n.scene++; },
  OnTsumo: function (who, hai) { n.tsumo++; sum += seats[who].tehai.syanten(); },
  OnDahai: function (who, hai) { n.dahai++; sum += seats[who].tehai.syanten(); },
  OnNaki: function (who, m, type, from, t0, t1, t2, t3) { n.naki++; },
  OnDora: function (hai) { n.dora++; },
  OnReach: function (who) { n.reach++; },
  OnAgari: function (who, t0, t1, t2, yaku, extra, ura, sc, pao, from) { n.agari++; },
  OnRyuukyoku: function (type, sc, tenpai) { n.ryuukyoku++; },
  OnSceneEnd: function () { n.sceneEnd++; },
  OnLogEnd: function (owari) { n.logEnd++; },
  OnAnalyzeEnd: function () {
    var parts = [];
    for (var k in n) parts.push(k + "=" + n[k]);
    print("counts " + parts.join(" ") + " syanten-sum=" + sum);
  }
});
"""


def listen():
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    try:
        sock.bind(("127.0.0.1", 514))
    except OSError:
        return None
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 1 << 22)
    return sock


def drain(sock):
    lines = []
    if sock:
        sock.settimeout(0.3)
        try:
            while True:
                lines.append(sock.recv(4096).rstrip(b"\0").decode("utf-8", "replace"))
        except socket.timeout:
            pass
    return lines


def timed(command, env):
    """Wall time, CPU time (user + system), peak RSS in KB and standard output."""
    start = time.monotonic()
    done = subprocess.run(["/usr/bin/time", "-f", "maxrss_kb=%M cpu=%U+%S"] + command, env=env, capture_output=True)
    elapsed = time.monotonic() - start
    if done.returncode != 0:
        sys.exit("failed: %s\n%s" % (" ".join(command), done.stderr.decode()[-2000:]))
    usage = re.search(r"maxrss_kb=(\d+) cpu=([\d.]+)\+([\d.]+)", done.stderr.decode())
    cpu = float(usage.group(2)) + float(usage.group(3))
    return elapsed, cpu, int(usage.group(1)), done.stdout.decode()


def zcat(folder):
    """Wall and CPU time of decompressing every record with gzip alone."""
    before = os.times()
    start = time.monotonic()
    subprocess.run("find '%s' -name '*.mjlog' -print0 | xargs -0 zcat > /dev/null" % folder, shell=True, check=True)
    after = os.times()
    cpu = (after.children_user - before.children_user) + (after.children_system - before.children_system)
    return time.monotonic() - start, cpu


def count_records(folder):
    return sum(1 for _, _, files in os.walk(folder) for f in files if f.endswith(".mjlog"))


def last_line(text):
    lines = text.strip().splitlines()
    return lines[-1] if lines else ""


def print_profile(lines):
    if "----- profile -----\r\n" not in lines:
        print("  (no profile: the log port 127.0.0.1:514 is taken)")
        return
    profile = lines[lines.index("----- profile -----\r\n") + 1:]
    callback_ms = 0
    for line in profile:
        m = re.match(r"^(\S+)\s+(-?\d+)\s+(\d+)\r\n$", line)
        total = re.match(r"^total=(\d+) run=(\d+)", line)
        if m:
            callback_ms += int(m.group(2))
            print("    %-14s %7s ms %9s calls" % m.groups())
        elif total:
            total_ms, run_ms = int(total.group(1)), int(total.group(2))
            print("    total=%d ms run=%d ms; callbacks %d ms = %.0f%% of total, %.0f%% of replay" %
                  (total_ms, run_ms, callback_ms, 100.0 * callback_ms / max(total_ms, 1),
                   100.0 * callback_ms / max(run_ms, 1)))
            break


def measure(folder, builds, rounds):
    """zcat and the floor and count runs of every build, `rounds` times
    interleaved; zcat runs just before each build's runs, and the builds take
    turns in going first, so that a change of the machine's load falls on
    all of them alike."""
    records = count_records(folder)
    runs = {}  # key -> [(wall, cpu, zcat wall, zcat cpu)], one per round
    zcats = []
    outputs = {}
    rss = {}
    with tempfile.TemporaryDirectory() as data:
        env = dict(os.environ, XDG_DATA_HOME=data)
        pages = {}
        for name, source in (("floor", FLOOR_SCRIPT), ("count", COUNT_SCRIPT)):
            pages[name] = os.path.join(data, name + ".js")
            with open(pages[name], "w") as f:
                f.write(source)
        for r in range(rounds):
            turn = r % len(builds)
            for label, bin_dir in builds[turn:] + builds[:turn]:
                z_wall, z_cpu = zcat(folder)
                zcats.append((z_wall, z_cpu))
                base = [os.path.join(bin_dir, "balvek-script"), "--quiet", "--record-folder", folder]
                for page in ("floor", "count"):
                    key = "%s %s" % (page, label)
                    elapsed, cpu, peak, out = timed(base + [pages[page]], env)
                    runs.setdefault(key, []).append((elapsed, cpu, z_wall, z_cpu))
                    rss[key] = max(rss.get(key, 0), peak)
                    outputs.setdefault(key, set()).add(last_line(out))
    print("records=%d (%d rounds; median time, rate, and medians of the per-round ratios to zcat's rate, by wall "
          "time and by CPU time)" % (records, rounds))
    z_wall = statistics.median(z[0] for z in zcats)
    print("  %-14s %7.2f s %8.0f rec/s  CPU %.2f s" % ("zcat", z_wall, records / z_wall,
                                                       statistics.median(z[1] for z in zcats)))
    for key, values in runs.items():
        ratio = statistics.median(v[2] / v[0] for v in values)
        cpu_ratio = statistics.median(v[3] / v[1] for v in values)
        t = statistics.median(v[0] for v in values)
        goal = GOALS.get(key.split()[0])
        print("  %-14s %7.2f s %8.0f rec/s  %.3f of zcat's rate (goal %.2f: %s), by CPU %.3f  peak RSS %6.1f MB" %
              (key, t, records / t, ratio, goal, "met" if ratio >= goal else "NOT met", cpu_ratio, rss[key] / 1024))
    for label, _ in builds[1:]:
        for page in ("floor", "count"):
            new, old = runs["%s %s" % (page, builds[0][0])], runs["%s %s" % (page, label)]
            speedup = statistics.median(old[i][0] / new[i][0] for i in range(len(new)))
            cpu_speedup = statistics.median(old[i][1] / new[i][1] for i in range(len(new)))
            print("  %s: %s is %.2fx as fast as %s (CPU %.2fx)" % (page, builds[0][0], speedup, label, cpu_speedup))
    results = set()
    for key, lines in sorted(outputs.items()):
        if key.startswith("count"):
            results |= lines
            print("  %s: %s" % (key, " | ".join(sorted(lines))))
    if len(results) > 1:
        sys.exit("the builds' counting pages disagree")
    return records


def stats_runs(folder, bin_dir, records):
    with tempfile.TemporaryDirectory() as data:
        env = dict(os.environ, XDG_DATA_HOME=data)
        base = [os.path.join(bin_dir, "balvek-script"), "--quiet", "--record-folder", folder]
        stats_js = os.path.join(ROOT, "scripts", "stats.js")
        sock = listen()
        drain(sock)
        stats, _, stats_rss, out = timed(base + [stats_js], env)
        lines = drain(sock)
        cached, _, cached_rss, again = timed(base + [stats_js], env)
        if sock:
            sock.close()
    print("  %-14s %7.2f s %8.0f rec/s  peak RSS %6.1f MB" % ("stats", stats, records / stats, stats_rss / 1024))
    print("  %-14s %7.2f s %8.0f rec/s  peak RSS %6.1f MB" % ("cached", cached, records / cached, cached_rss / 1024))
    print("  " + last_line(out))
    print("  " + last_line(again))
    print_profile(lines)


def generate(bin_dir, games, parent):
    folder = os.path.join(parent, "records-%d" % games)
    subprocess.run([os.path.join(bin_dir, "balvek-recgen"), folder, "--games", str(games), "--seed", "1"],
                   check=True, stdout=subprocess.DEVNULL)
    return folder


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--baseline", action="append", default=[],
                        help="[LABEL=]BIN_DIR of a build before a change, timed in the same rounds")
    parser.add_argument("--generate", help="comma-separated record counts to generate and measure")
    parser.add_argument("--no-stats", action="store_true", help="leave out the stats and cached runs")
    parser.add_argument("bin_dir")
    parser.add_argument("folders", nargs="*")
    args = parser.parse_args()
    builds = [("build", os.path.abspath(args.bin_dir))]
    for baseline in args.baseline:
        label, _, bin_dir = baseline.rpartition("=")
        builds.append((label or "baseline", os.path.abspath(bin_dir)))
    with tempfile.TemporaryDirectory() as generated:
        folders = [os.path.abspath(folder) for folder in args.folders]
        if args.generate:
            folders += [generate(builds[0][1], int(n), generated) for n in args.generate.split(",")]
        if not folders:
            parser.error("no record folder: give one or --generate")
        for folder in folders:
            records = measure(folder, builds, args.rounds)
            if not args.no_stats:
                stats_runs(folder, builds[0][1], records)


if __name__ == "__main__":
    main()
