#!/usr/bin/env python3
"""Times scripts/agari.js (every win of a record folder scored from the
replay) against scripts/stats.js over the same records.

usage: agari_run.py BIN_DIR [--games N] [--seed S] [--rounds R] [--folder DIR]

The records (N games, default 2000, made by balvek-recgen with seed S, or
those of DIR, which must be writable) are walked by each run in a fresh data
folder, so stats.js replays every record as agari.js does. The runs take
turns for R rounds (default 3); each figure is the median of its rounds:
wall time and CPU time (user + system) from /usr/bin/time, and the ratio to
stats.js of the same rounds (on a shared machine the CPU ratio is the
steadier figure). The goal is agari.js at most 1.3 times stats.js.
"""
import os
import statistics
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "stats"))
from page_run import folder_options, records, timed  # noqa: E402  (the statistics benchmark's runs and options)

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
RUNS = [("stats", os.path.join(ROOT, "scripts", "stats.js")), ("agari", os.path.join(ROOT, "scripts", "agari.js"))]


def main():
    bin_dir, folder, games, seed, rounds = folder_options(sys.argv[1:], __doc__)
    runner = os.path.join(bin_dir, "balvek-script")
    with tempfile.TemporaryDirectory(prefix="balvek-bench-") as tmp:
        folder = records(bin_dir, tmp, folder, games, seed)
        seen = {}
        for _ in range(rounds):
            for name, script in RUNS:
                data = tempfile.mkdtemp(prefix="data-", dir=tmp)
                seen.setdefault(name, []).append(timed(runner, folder, data, script)[:2])
        median = {name: [statistics.median(v[i] for v in values) for i in range(2)] for name, values in seen.items()}
        print("folder %s, %d rounds" % (folder, rounds))
        print("%-8s %9s %9s %11s %10s" % ("run", "wall s", "CPU s", "wall ratio", "CPU ratio"))
        for name, (seconds, cpu) in median.items():
            base = median["stats"]
            print("%-8s %9.2f %9.2f %11.2f %10.2f" % (name, seconds, cpu, seconds / base[0], cpu / base[1]))


if __name__ == "__main__":
    main()
