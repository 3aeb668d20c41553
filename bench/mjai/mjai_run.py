#!/usr/bin/env python3
"""Times the mjai export of a record folder (scripts/mjai.js) against the
statistics (scripts/stats.js --json) over the same folder.

usage: mjai_run.py BIN_DIR [--games N] [--seed S] [--rounds R] [--folder DIR]

The records (N games, default 2000, made by balvek-recgen with seed S, or
those of DIR) are walked by each run in a fresh data folder, so that the
statistics replay every record as the export does. The runs take turns for
R rounds (default 3); each figure is the median of its rounds: wall time and
CPU time (user + system, all threads) from /usr/bin/time, and the ratio
against stats.js of the same rounds. Each run writes its output to a file,
as a player keeps an export. On a shared machine the CPU ratio is
the steadier figure. The goal: the export takes at most 1.5 times what the
statistics take.
"""
import os
import statistics
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "stats"))
from page_run import folder_options, records, timed  # noqa: E402  (the statistics benchmark's runs and options)

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
STATS = os.path.join(ROOT, "scripts", "stats.js")
MJAI = os.path.join(ROOT, "scripts", "mjai.js")


def main():
    bin_dir, folder, games, seed, rounds = folder_options(sys.argv[1:], __doc__)
    runner = os.path.join(bin_dir, "balvek-script")
    with tempfile.TemporaryDirectory(prefix="balvek-bench-") as tmp:
        folder = records(bin_dir, tmp, folder, games, seed)
        runs = [("stats", STATS, ("--json",)), ("mjai", MJAI, ())]
        seen = {}
        for _ in range(rounds):
            for name, script, extra in runs:
                data = tempfile.mkdtemp(prefix="data-", dir=tmp)
                seen.setdefault(name, []).append(timed(runner, folder, data, script, *extra,
                                                       out=os.path.join(data, "out.json")))
        median = {name: [statistics.median(v[i] for v in values) for i in range(3)] for name, values in seen.items()}
        print("folder %s, %d rounds" % (folder, rounds))
        print("%-8s %9s %9s %11s %10s %12s" % ("run", "wall s", "CPU s", "wall ratio", "CPU ratio", "peak RSS MB"))
        for name, (seconds, cpu, rss) in median.items():
            reference = median["stats"]
            print("%-8s %9.2f %9.2f %11.2f %10.2f %12.1f"
                  % (name, seconds, cpu, seconds / reference[0], cpu / reference[1], rss / 1024))


if __name__ == "__main__":
    main()
