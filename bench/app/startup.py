#!/usr/bin/env python3
"""Start-up and idle memory of the desktop client against a minimal WebKitGTK
program (bench_minimal_webview) showing the same local page, in one sitting
on a private Xvfb.

usage: /usr/bin/python3 startup.py BIN_DIR [STARTS]   (Debian's Python: the display
       helpers of the GUI tests read the screen through its GDK bindings)

  first paint   from the program's start until the page's title is
                "painted", which the page sets two animation frames after its
                load, so one frame of it has been drawn; median of STARTS
                (default 10) starts of each, taken in turns
  idle memory   resident memory of the program and every process it started
                (the web and network processes), 3 s after the first paint
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "app", "gui"))
from desktop import Xvfb, stop  # noqa: E402

PAGE = """<html><head><title>loading</title></head><body style="background:#0f0"><p>local page</p>
<script>addEventListener("load", () => requestAnimationFrame(() => requestAnimationFrame(() => {
  document.title = "painted"; })));</script></body></html>"""


def descendants(pid):
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/stat" % entry) as stat:
                    parent = int(stat.read().rsplit(")", 1)[1].split()[1])
                children.setdefault(parent, []).append(int(entry))
            except (OSError, IndexError, ValueError):
                pass
    found, todo = [], [pid]
    while todo:
        current = todo.pop()
        found.append(current)
        todo += children.get(current, [])
    return found


def resident_kib(pid):
    try:
        with open("/proc/%d/status" % pid) as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def name_of(pid):
    try:
        with open("/proc/%d/comm" % pid) as comm:
            return comm.read().strip()
    except OSError:
        return "?"


class Bench:
    def __init__(self, bin_dir):
        self.bin = bin_dir
        self.tmp = tempfile.mkdtemp(prefix="balvek-bench-")
        self.page = os.path.join(self.tmp, "page.html")
        with open(self.page, "w") as out:
            out.write(PAGE)
        self.xvfb = Xvfb().__enter__()
        self.env = dict(os.environ, DISPLAY=self.xvfb.display, HOME=self.tmp, NO_AT_BRIDGE="1",
                        XDG_DATA_HOME=os.path.join(self.tmp, "data"), XDG_CACHE_HOME=os.path.join(self.tmp, "cache"),
                        WEBKIT_DISABLE_COMPOSITING_MODE="1",
                        DBUS_SESSION_BUS_ADDRESS="unix:path=" + os.path.join(self.tmp, "no-bus"))
        data = os.path.join(self.tmp, "data", "D-ORB", "balvek", "app")
        os.makedirs(data)
        os.makedirs(os.path.join(self.tmp, "records"))
        with open(os.path.join(data, "config.ini"), "w") as out:
            out.write("[STATUS]\nGAME_HOME=file://%s\n[LOG]\nPATH=%s\n" % (self.page, os.path.join(self.tmp, "records")))

    def command(self, which):
        if which == "balvek":
            return [os.path.join(self.bin, "balvek")]
        return [os.path.join(self.bin, "bench_minimal_webview"), "file://" + self.page]

    def painted(self):
        done = subprocess.run(["xdotool", "search", "--name", "^painted$"], env=self.env, capture_output=True)
        return done.returncode == 0 and done.stdout.strip()

    def start(self, which):
        """Starts `which`; the process and the seconds to its first paint."""
        began = time.monotonic()
        proc = subprocess.Popen(self.command(which), env=self.env, cwd=self.tmp, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        while not self.painted():
            if proc.poll() is not None or time.monotonic() - began > 60:
                stop(proc)
                raise RuntimeError("%s did not paint its page" % which)
            time.sleep(0.005)
        return proc, time.monotonic() - began

    def close(self):
        self.xvfb.__exit__(None, None, None)
        subprocess.run(["rm", "-rf", self.tmp])


def main():
    bin_dir = os.path.abspath(sys.argv[1])
    starts = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    bench = Bench(bin_dir)
    try:
        times = {"balvek": [], "baseline": []}
        for _ in range(starts):
            for which in ("balvek", "baseline"):
                proc, seconds = bench.start(which)
                times[which].append(seconds)
                stop(proc)
        print("first paint of a local page, median of %d starts:" % starts)
        medians = {which: statistics.median(values) for which, values in times.items()}
        for which, values in times.items():
            print("  %-9s %7.1f ms  (min %.1f, max %.1f)" % (which, medians[which] * 1000, min(values) * 1000,
                                                         max(values) * 1000))
        print("  ratio balvek / baseline: %.2f" % (medians["balvek"] / medians["baseline"]))

        print("idle resident memory, 3 s after the first paint:")
        totals = {}
        for which in ("balvek", "baseline"):
            proc, _ = bench.start(which)
            time.sleep(3)
            parts = [(name_of(pid), resident_kib(pid)) for pid in descendants(proc.pid)]
            totals[which] = sum(kib for _, kib in parts)
            print("  %-9s %7.1f MiB  (%s)" % (which, totals[which] / 1024,
                                             ", ".join("%s %.1f" % (name, kib / 1024) for name, kib in parts)))
            stop(proc)
        print("  ratio balvek / baseline: %.2f" % (totals["balvek"] / totals["baseline"]))
    finally:
        bench.close()


if __name__ == "__main__":
    main()
