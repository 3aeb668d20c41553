#!/usr/bin/env python3
"""Times scripts/stats.js --json against the same script of another revision
(default: main, before the players' history), over the same generated folder.

usage: history_run.py BIN_DIR [--games N] [--players P] [--rounds R] [--base REV]

balvek-recgen writes N records (default 20000) of P owners (default 3000)
under /tmp (removed at the end); `git archive REV pages scripts` gives the
other revision's scripts. In each of R rounds (default 5) both run with the
same balvek-script, taking turns, each in a fresh data folder (first run:
every record replayed) and again over the cache it wrote (cached run).
Printed: the medians of wall time, CPU time (user + system) and peak resident
memory, and the ratio of this tree's CPU time to the other's, first and cached.
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

from page_run import ROOT, STATS, option, timed


def main():
    args = sys.argv[1:]
    games = int(option(args, "--games", "20000"))
    players = int(option(args, "--players", "3000"))
    rounds = int(option(args, "--rounds", "5"))
    base = option(args, "--base", "main")
    if len(args) != 1:
        sys.exit(__doc__)
    runner = os.path.join(os.path.abspath(args[0]), "balvek-script")
    work = tempfile.mkdtemp(prefix="balvek-history-", dir="/tmp")
    try:
        records = os.path.join(work, "records")
        subprocess.run([os.path.join(os.path.dirname(runner), "balvek-recgen"), records, "--games", str(games),
                        "--seed", "29", "--players", str(players)], check=True, capture_output=True, timeout=3600)
        other = os.path.join(work, "base")
        os.makedirs(other)
        archive = subprocess.run(["git", "-C", ROOT, "archive", base, "pages", "scripts"], check=True,
                                 capture_output=True).stdout
        subprocess.run(["tar", "-x", "-C", other], input=archive, check=True)
        scripts = [("history", STATS), ("base", os.path.join(other, "scripts", "stats.js"))]
        seen = {}
        for r in range(rounds):
            for name, script in scripts:
                data = os.path.join(work, "%s-%d" % (name, r))
                seen.setdefault(name, []).append(timed(runner, records, data, script, "--json"))
                seen.setdefault(name + "-cached", []).append(timed(runner, records, data, script, "--json"))
        median = {name: [statistics.median(v[i] for v in values) for i in range(3)] for name, values in seen.items()}
        print("%d records, %d owners, %d rounds, base %s" % (games, players, rounds, base))
        print("%-16s %9s %9s %10s %12s" % ("run", "wall s", "CPU s", "CPU ratio", "peak RSS MB"))
        for name, (seconds, cpu, rss) in median.items():
            reference = median["base-cached" if name.endswith("-cached") else "base"][1]
            print("%-16s %9.2f %9.2f %10.3f %12.1f" % (name, seconds, cpu, cpu / reference, rss / 1024))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
