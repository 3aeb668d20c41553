#!/usr/bin/env python3
"""The mjai export over the real records of ../shared/records (registered
only where that folder is): every four-player record written and read back
to the replay's hands and scores, every three-player record named as
refused, and no other refusal.

usage: mjai_records_e2e.py BIN_DIR [unittest arguments]
"""
import os
import shutil
import sys
import unittest

import analyzer_e2e
from analyzer_e2e import ROOT, game_type, name_of, record_files
from mjai_e2e import Mjai

RECORDS = os.path.join(ROOT, "..", "shared", "records")


class RealRecords(Mjai):
    def test_every_real_record_but_the_three_player_ones_reads_back_to_the_replay(self):
        # A copy the test may write (the folder itself is read-only).
        for path in record_files(RECORDS):
            target = os.path.join(self.records, os.path.relpath(path, RECORDS))
            os.makedirs(os.path.dirname(target), exist_ok=True)
            shutil.copyfile(path, target)
        names = [name_of(p) for p in record_files(self.records)]
        three = sorted(n for n in names if game_type(n) & 0x10)
        self.assertTrue(three and len(three) < len(names))
        out, err = self.export(timeout=900)
        refused = sorted(line.split(":", 1)[0] for line in err.splitlines())
        self.assertEqual(refused, three)
        self.assertTrue(all("three-player" in line for line in err.splitlines()), err)
        records = self.round_trip(out)
        self.assertEqual(len(records), len(names) - len(three))


if __name__ == "__main__":
    analyzer_e2e.BIN = sys.argv.pop(1)
    unittest.main()
