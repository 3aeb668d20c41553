#!/usr/bin/env python3
"""Times the discard review (scripts/review.js) against the statistics
(scripts/stats.js) over the same generated records, and splits the review's
time into its parts.

usage: review_run.py BIN_DIR [--games N] [--seed S] [--rounds R] [--folder DIR]

The records (N games, default 2000, made by balvek-recgen with seed S, or
those of DIR) are walked by each run in a fresh data folder, so every record
is replayed; then each runs again over the cache it wrote. The runs take
turns for R rounds (default 3) and each figure is the median of its rounds:
wall time and CPU time (user + system, all threads) from /usr/bin/time. The
ratio is against stats.js of the same rounds; on a shared machine the CPU
ratio is the steadier figure. The parts of the review:
  replay     every callback supplied and empty (the analyzer and its calls)
  table      the review module with the acceptance answered in script
  review     the whole review; review - table is the acceptance helper,
             table - replay the module's own script work.
Then the viewer's logic opens three records of the folder with the cache
warm (tests/app/e2e/replay_headless.js: from the analyzer's creation to the
table's first step, with every step kept).
"""
import json
import os
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "stats"))
from page_run import folder_options, records, timed  # noqa: E402  (the statistics benchmark's runs and options)

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
STATS = os.path.join(ROOT, "scripts", "stats.js")
REVIEW = os.path.join(ROOT, "scripts", "review.js")
PARTS = os.path.join(ROOT, "bench", "review", "review_parts.js")
VIEWER = os.path.join(ROOT, "tests", "app", "e2e", "replay_headless.js")


def main():
    bin_dir, folder, games, seed, rounds = folder_options(sys.argv[1:], __doc__)
    runner = os.path.join(bin_dir, "balvek-script")
    with tempfile.TemporaryDirectory(prefix="balvek-bench-") as tmp:
        folder = records(bin_dir, tmp, folder, games, seed)
        runs = [("stats", STATS, ()), ("review", REVIEW, ()),
                ("replay", PARTS, ("replay",)), ("table", PARTS, ("table",))]
        seen = {}
        warm = None
        for r in range(rounds):
            for name, script, extra in runs:
                data = tempfile.mkdtemp(prefix="data-", dir=tmp)
                seen.setdefault(name, []).append(timed(runner, folder, data, script, *extra)[:2])
                if name in ("stats", "review"):
                    seen.setdefault(name + "-cached", []).append(timed(runner, folder, data, script, *extra)[:2])
                if name == "review":
                    warm = data
        median = {name: [statistics.median(v[i] for v in values) for i in range(2)] for name, values in seen.items()}
        print("folder %s, %d rounds" % (folder, rounds))
        print("%-14s %9s %9s %11s %10s" % ("run", "wall s", "CPU s", "wall ratio", "CPU ratio"))
        for name, (seconds, cpu) in median.items():
            reference = median["stats-cached" if name.endswith("-cached") else "stats"]
            print("%-14s %9.2f %9.2f %11.2f %10.2f" % (name, seconds, cpu, seconds / reference[0], cpu / reference[1]))
        replay, table, review = (median[n][1] for n in ("replay", "table", "review"))
        print("review CPU: replay and calls %.2f s, module script %.2f s, acceptance helper %.2f s"
              % (replay, table - replay, review - table))

        names = sorted(f[:-len(".mjlog")] for _, _, files in os.walk(os.path.join(folder, "log"))
                       for f in files if f.endswith(".mjlog"))
        for name in (names[0], names[len(names) // 2], names[-1]):
            command = [runner, "--quiet", "--record-folder", folder, VIEWER, name]
            env = dict(os.environ, XDG_DATA_HOME=warm)
            subprocess.run(command, env=env, capture_output=True, check=True)  # the disk cache warm
            shown = json.loads(subprocess.run(command, env=env, capture_output=True, check=True).stdout)
            print("viewer %s: %d steps, shown %d ms after opening" % (name, shown["steps"], shown["ms"]))


if __name__ == "__main__":
    main()
