#!/usr/bin/env python3
"""Times the statistics page in the real client against scripts/stats.js on
generated record folders.

usage: page_view.py BIN_DIR --games N[,N...] [--players P[,P...]] [--rounds R] [--screenshot PNG]

For each N, balvek-recgen writes N records to a folder under /tmp (removed
at the end), their owners drawn from P distinct names (the P at the same
place in its list, else the last one given; default: the generator's small
pool of names), and in each of R rounds (default 1), one after the other so that
the figures compare:
  stats         balvek-script scripts/stats.js --json in a fresh data folder:
                first run (every record replayed) and cached run
  page          the client on its own Xvfb with a fresh data folder opens
                balvek://app/stats/?report=PORT (first run), then reloads it
                (cached run); the page's report gives the run's length
                ("page s", and "run x" its ratio to the wall time of stats of
                the same kind) and the longest delay of its event loop until the
                report ("lag ms", which takes in the page's first drawing and
                what follows the run's end) and during the run ("run lag"), the number of refreshes
                that drew ("draws") and the most one of them cost from its
                script's start until its frame was painted ("draw ms")
For each run: wall time (page: from the Enter that opens the page to the run's
end), CPU time (stats: user + system from /usr/bin/time;
page: the client's and its web processes' from /proc, and the web processes'
alone as "web CPU"), peak resident memory (stats: of the process; page: of
the web process, VmHWM, with its resident memory after the run as "end MB")
and the ratios of wall and CPU time against stats of the same kind (first or
cached) in the same rounds. Each figure is the median of its rounds. --screenshot saves the
window after the last first run. Run it alone on the machine's cores, e.g.
  unshare -n sh -c 'ip link set lo up && bench/stats/page_view.py build/bin --games 2000,20000 --players 755,3000'
"""
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "app", "gui"))
import desktop  # noqa: E402
from page_run import option  # noqa: E402

STATS = os.path.join(ROOT, "scripts", "stats.js")
TICKS = os.sysconf("SC_CLK_TCK")


def headless(bin_dir, records, data):
    command = ["/usr/bin/time", "-f", "maxrss_kb=%M cpu=%U+%S", os.path.join(bin_dir, "balvek-script"), "--quiet",
               "--record-folder", records, STATS, "--json"]
    start = time.monotonic()
    done = subprocess.run(command, env=dict(os.environ, XDG_DATA_HOME=data), capture_output=True, timeout=3600)
    elapsed = time.monotonic() - start
    if done.returncode != 0:
        sys.exit("failed: %s\n%s" % (" ".join(command), done.stderr.decode()[-2000:]))
    found = re.search(r"maxrss_kb=(\d+) cpu=([\d.]+)\+([\d.]+)", done.stderr.decode())
    return {"wall": elapsed, "cpu": float(found.group(2)) + float(found.group(3)), "rss": int(found.group(1)) / 1024,
            "owners": len(json.loads(done.stdout)["figures"]["players"])}


def children(pid):
    """The client's process and its web processes: {pid: name}."""
    found = {pid: "client"}
    for entry in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open("/proc/%s/stat" % entry) as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
            with open("/proc/%s/comm" % entry) as comm:
                name = comm.read().strip()
        except OSError:
            continue
        if int(fields[1]) == pid and name.startswith("WebKitWebProces"):
            found[int(entry)] = "web"
    return found


def cpu_seconds(pids):
    """CPU time (user + system) by process, of those still there."""
    seconds = {}
    for pid in pids:
        try:
            with open("/proc/%d/stat" % pid) as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        seconds[pid] = (int(fields[11]) + int(fields[12])) / TICKS  # utime, stime
    return seconds


def status_kb(pid, key):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    return 0


class PageRuns:
    """One client on its own display, opening the statistics page over `records`."""

    def __init__(self, bin_dir, records, folder):
        self.bin_dir, self.records, self.folder = bin_dir, records, folder

    def __enter__(self):
        self.xvfb = desktop.Xvfb().__enter__()
        self.server = desktop.PageServer({"/0/": "<title>Service</title>"}).__enter__()
        self.client = desktop.Client(os.path.join(self.bin_dir, "balvek"), self.xvfb, self.server.host, self.folder,
                                     {"LOG": {"PATH": self.records}}).__enter__()
        self.client.wait_title("Service")
        return self

    def __exit__(self, *exc):
        self.client.__exit__(*exc)
        self.server.__exit__(*exc)
        self.xvfb.__exit__(*exc)

    def run(self, timeout=3600):
        """Opens (or reloads) the page and waits for its report."""
        before = len(self.server.posts)
        cpu = cpu_seconds(children(self.client.process.pid))
        x = self.client.geometry()[2] // 2
        self.xvfb.xdotool("windowfocus", "--sync", self.client.window)
        self.xvfb.xdotool("mousemove", "--window", self.client.window, x, 10)
        self.xvfb.xdotool("click", 1)
        self.xvfb.xdotool("key", "ctrl+a")
        self.xvfb.xdotool("type", "--delay", 5, "balvek://app/stats/?report=" + self.server.host.split(":")[1])
        start = time.time()
        self.xvfb.xdotool("key", "Return")
        desktop.wait_for(lambda: len(self.server.posts) > before, timeout, "the page's report")
        report = json.loads(self.server.posts[before][1])
        # Up to the run's end by the page's clock (the same as this one): the
        # report, made after it, is the test's and not counted.
        elapsed = report["endedAt"] / 1000 - start
        processes = children(self.client.process.pid)
        # A navigation may start a new web process (its CPU counts from zero)
        # and end the old one (whose share of the run is lost, a moment's).
        used = {pid: seconds - cpu.get(pid, 0) for pid, seconds in cpu_seconds(processes).items()}
        web = [pid for pid, name in processes.items() if name == "web"]
        return {"wall": elapsed, "cpu": sum(used.values()), "web_cpu": sum(used.get(pid, 0) for pid in web),
                "rss": max(status_kb(pid, "VmHWM") for pid in web) / 1024,
                "rss_now": max(status_kb(pid, "VmRSS") for pid in web) / 1024, "page_ms": report["runMs"],
                "lag_ms": report["maxLagMs"], "run_lag_ms": report["maxLagRunMs"], "status": report["status"],
                "draws": len(report["drawCosts"]), "draw_ms": max([c[1] for c in report["drawCosts"]] or [0]),
                "errors": report["scriptErrors"]}

    def screenshot(self, path):
        self.xvfb.xdotool("windowsize", "--sync", self.client.window, 1000, 740)
        time.sleep(1.5)  # the charts follow the new size
        x, y, width, height = self.client.geometry()
        self.xvfb.save(path, x, y, width, height)


def main():
    args = sys.argv[1:]
    sizes = [int(n) for n in option(args, "--games", "2000").split(",")]
    owners = [int(n) for n in option(args, "--players", "0").split(",")]
    rounds = int(option(args, "--rounds", "1"))
    shot = option(args, "--screenshot", None)
    if len(args) != 1:
        sys.exit(__doc__)
    bin_dir = os.path.abspath(args[0])
    for n, games in enumerate(sizes):
        players = owners[min(n, len(owners) - 1)]
        work = tempfile.mkdtemp(prefix="balvek-page-view-", dir="/tmp")
        try:
            records = os.path.join(work, "records")
            subprocess.run([os.path.join(bin_dir, "balvek-recgen"), records, "--games", str(games), "--seed", "21",
                            "--players", str(players)], check=True, capture_output=True, timeout=3600)
            seen = {}
            for r in range(rounds):
                data = os.path.join(work, "stats-%d" % r)
                seen.setdefault("stats", []).append(headless(bin_dir, records, data))
                seen.setdefault("stats-cached", []).append(headless(bin_dir, records, data))
                folder = os.path.join(work, "client-%d" % r)
                os.makedirs(folder)
                with PageRuns(bin_dir, records, folder) as page:
                    first = page.run()
                    if shot and r == rounds - 1:
                        page.screenshot(shot)
                    cached = page.run()
                for name, run in (("page", first), ("page-cached", cached)):
                    if run["errors"]:
                        sys.exit("script errors in the page: %s" % run["errors"])
                    print("  round %d %-12s %s" % (r + 1, name, run["status"]), flush=True)
                    seen.setdefault(name, []).append(run)
            print("%d records, %d owners, %d round(s)" % (games, seen["stats"][0]["owners"], rounds))
            print("%-13s %8s %8s %7s %7s %8s %9s %9s %8s %6s %8s %8s %6s %8s" % (
                "run", "wall s", "CPU s", "wall x", "CPU x", "web CPU", "peak MB", "end MB", "page s", "run x",
                "lag ms", "run lag", "draws", "draw ms"))
            for name, runs in seen.items():
                m = {key: statistics.median(run[key] for run in runs) for key in runs[0] if key not in
                     ("status", "errors", "owners")}
                base = {key: statistics.median(run[key] for run in seen["stats-cached" if "cached" in name
                                                                            else "stats"]) for key in ("wall", "cpu")}
                print("%-13s %8.2f %8.2f %7.2f %7.2f %8s %9.1f %9s %8s %6s %8s %8s %6s %8s" % (
                    name, m["wall"], m["cpu"], m["wall"] / base["wall"], m["cpu"] / base["cpu"],
                    "%.2f" % m["web_cpu"] if "web_cpu" in m else "-", m["rss"],
                    "%.1f" % m["rss_now"] if "rss_now" in m else "-",
                    "%.2f" % (m["page_ms"] / 1000) if "page_ms" in m else "-",
                    "%.2f" % (m["page_ms"] / 1000 / base["wall"]) if "page_ms" in m else "-",
                    "%d" % m["lag_ms"] if "lag_ms" in m else "-",
                    "%d" % m["run_lag_ms"] if "run_lag_ms" in m else "-",
                    "%d" % m["draws"] if "draws" in m else "-",
                    "%d" % m["draw_ms"] if "draw_ms" in m else "-"), flush=True)
        finally:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
