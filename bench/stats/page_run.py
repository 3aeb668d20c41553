#!/usr/bin/env python3
"""Times the statistics page's logic against scripts/stats.js on generated
record folders.

usage: page_run.py BIN_DIR RECORD_FOLDER [RECORD_FOLDER...] [--baseline SCRIPT] [--rounds N]

For each folder, in one sitting so that the figures compare, each in a fresh
data folder and then again over the cache it wrote:
  stats        scripts/stats.js --json, first run (every record replayed)
  stats-cached the same again (every record reported from the cache)
  page         the page's scripts (page.js with statistics.js and report.js)
               driven headless by tests/app/e2e/page_headless.js, first run
  page-cached  the same again
  baseline     (with --baseline) another stats script, first and cached run
The runs take turns for N rounds (default 3); each figure is the median of
its rounds: wall time, CPU time (user + system, all threads) and peak
resident memory from /usr/bin/time, with the ratio of the CPU time against
stats (first or cached) of the same rounds. On a shared machine the CPU time
is the steadier figure.
"""
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
STATS = os.path.join(ROOT, "scripts", "stats.js")
PAGE = os.path.join(ROOT, "tests", "app", "e2e", "page_headless.js")


def timed(runner, folder, data, script, *args, out=None):
    """Wall time, CPU time and peak memory of one run; its standard output
    goes to the file `out` when given (as a player saves an export), else to
    the benchmark."""
    env = dict(os.environ, XDG_DATA_HOME=data)
    command = ["/usr/bin/time", "-f", "maxrss_kb=%M cpu=%U+%S", runner, "--quiet", "--record-folder", folder, script, *args]
    start = time.monotonic()
    if out:
        with open(out, "wb") as sink:
            done = subprocess.run(command, env=env, stdout=sink, stderr=subprocess.PIPE)
    else:
        done = subprocess.run(command, env=env, capture_output=True)
    elapsed = time.monotonic() - start
    if done.returncode != 0:
        sys.exit("failed: %s\n%s" % (" ".join(command), done.stderr.decode()[-2000:]))
    found = re.search(r"maxrss_kb=(\d+) cpu=([\d.]+)\+([\d.]+)", done.stderr.decode())
    return elapsed, float(found.group(2)) + float(found.group(3)), int(found.group(1))


def folder_options(args, usage):
    """The arguments of a benchmark over one record folder: BIN_DIR
    [--games N] [--seed S] [--rounds R] [--folder DIR], as (bin_dir, folder
    or None, games, seed, rounds); exits with `usage` when they are wrong."""
    games = int(option(args, "--games", "2000"))
    seed = option(args, "--seed", "1")
    rounds = int(option(args, "--rounds", "3"))
    folder = option(args, "--folder", None)
    if len(args) != 1:
        sys.exit(usage)
    return os.path.abspath(args[0]), folder, games, seed, rounds


def records(bin_dir, tmp, folder, games, seed):
    """The record folder given, or one of `games` records that balvek-recgen
    makes with `seed` under `tmp`."""
    if folder:
        return folder
    folder = os.path.join(tmp, "records")
    subprocess.run([os.path.join(bin_dir, "balvek-recgen"), folder, "--games", str(games), "--seed", str(seed)],
                   check=True, capture_output=True)
    return folder


def option(args, name, default):
    if name not in args:
        return default
    i = args.index(name)
    value = args[i + 1]
    del args[i:i + 2]
    return value


def main():
    args = sys.argv[1:]
    baseline = option(args, "--baseline", None)
    rounds = int(option(args, "--rounds", "3"))
    if len(args) < 2:
        sys.exit(__doc__)
    runner = os.path.join(os.path.abspath(args[0]), "balvek-script")
    runs = [("stats", STATS, ("--json",)), ("page", PAGE, ("{}",))]
    if baseline:
        runs.append(("baseline", os.path.abspath(baseline), ()))
    for folder in args[1:]:
        folder = os.path.abspath(folder)
        seen = {}
        for _ in range(rounds):
            for name, script, extra in runs:
                with tempfile.TemporaryDirectory(prefix="balvek-bench-") as data:
                    seen.setdefault(name, []).append(timed(runner, folder, data, script, *extra))
                    seen.setdefault(name + "-cached", []).append(timed(runner, folder, data, script, *extra))
        median = {name: [statistics.median(v[i] for v in values) for i in range(3)] for name, values in seen.items()}
        print("folder %s, %d rounds" % (folder, rounds))
        print("%-16s %9s %9s %10s %12s" % ("run", "wall s", "CPU s", "CPU ratio", "peak RSS MB"))
        for name, (seconds, cpu, rss) in median.items():
            reference = median["stats-cached" if name.endswith("-cached") else "stats"][1]
            print("%-16s %9.2f %9.2f %10.2f %12.1f" % (name, seconds, cpu, cpu / reference, rss / 1024))


if __name__ == "__main__":
    main()
