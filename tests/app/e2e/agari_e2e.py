#!/usr/bin/env python3
"""End-to-end tests of what a hand is worth, through balvek-script:
scripts/agari.js (every win of a record folder scored from the replay's
own state), the situation followed from the events
(pages/common/agari.js, through agari_situation.js) and the hand
calculator's logic (pages/hand/calculator.js, through scripts/hand.js).

The real records' test reads the folder named by BALVEK_REAL_RECORDS (CMake
registers it only where ../shared/records is beside the checkout).

usage: agari_e2e.py BIN_DIR [unittest arguments, e.g. Agari.test_first_draws]
"""
import gzip
import json
import os
import re
import shutil
import stat
import sys
import unittest

import analyzer_e2e
from analyzer_e2e import E2E, ROOT
from review_e2e import init, kinds, record, rest_of

AGARI = os.path.join(ROOT, "scripts", "agari.js")
HAND = os.path.join(ROOT, "scripts", "hand.js")
NODE = re.compile(r"<(\w+)((?:\s+\w+=\"[^\"]*\")*)\s*/>")
ATTR = re.compile(r"(\w+)=\"([^\"]*)\"")


def numbers(text):
    return [float(v) if "." in v else int(v) for v in text.split(",")] if text else []


def wins_of(path):
    """The AGARI nodes of a record as agari.js --json writes a win: the
    record's own figures, the round counted by INIT from 0."""
    text = gzip.open(path).read().decode("utf-8")
    out, round_ = [], -1
    for name, attrs in NODE.findall(text):
        if name == "INIT":
            round_ += 1
        if name != "AGARI":
            continue
        a = dict(ATTR.findall(attrs))
        yaku = numbers(a.get("yaku", ""))
        ten = numbers(a["ten"])
        sc = numbers(a["sc"])
        pairs = [[yaku[i], yaku[i + 1]] for i in range(0, len(yaku), 2) if yaku[i + 1] > 0]
        out.append({"round": round_, "who": int(a["who"]), "fromWho": int(a["fromWho"]),
                    "yaku": sorted(pairs), "yakuman": sorted(numbers(a.get("yakuman", ""))),
                    "fu": ten[0], "han": sum(h for _, h in pairs) if pairs else None, "points": ten[1],
                    "limit": ten[2], "sc": [round(sc[2 * s + 1] * 100) for s in range(4)]})
    return out


def comparable(win, han=True):
    """A win of agari.js --json with its lists in the order wins_of() has them."""
    out = dict(win, yaku=sorted(win["yaku"]), yakuman=sorted(win["yakuman"]))
    if not han or win["yakuman"]:
        out["han"] = None
    return out


def tenpai_shape(draw_copy):
    """123456789m 123p 5p, and the second 5p that completes it."""
    return kinds(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13), 13 * 4 + draw_copy


def first_draws():
    """Round 0: the dealer (seat 0) wins on its first draw. Round 1: seat 2
    wins on its first draw, after the dealer's (seat 1) first discard.
    Round 2: the same, but seat 3 has called a pon of the dealer's (seat 2)
    first discard, so that seat 0's first draw is a plain tsumo."""
    sc = ' sc="250,0,250,0,250,0,250,0"'
    body = ""
    for round_, dealer, winner in ((0, 0, 0), (1, 1, 2), (2, 2, 0)):
        hand, draw = tenpai_shape(1)
        used = set(hand) | {draw, 120}
        hands = [None] * 4
        hands[winner] = hand
        caller = 3
        if round_ == 2:
            # the caller holds two easts, the dealer discards the third
            hands[caller] = [27 * 4, 27 * 4 + 1] + rest_of(used | {108, 109, 110}, 11, 60)
            used |= {108, 109, 110} | set(hands[caller])
            hands[dealer] = [110] + rest_of(used, 12, 0)
            used |= set(hands[dealer])
        for seat in range(4):
            if hands[seat] is None:
                hands[seat] = rest_of(used, 13, 0)
        others = rest_of(used, 3, 0)
        body += init(round_, hands, 120)
        if round_ == 1:
            body += '<U%d/><E%d/>' % (others[0], others[0])
        if round_ == 2:
            pon = (27 * 3 + 2) << 9 | 0x8 | 3 << 5 | 3
            body += '<V%d/><F110/><N who="3" m="%d"/><G%d/>' % (others[0], pon, hands[caller][2])
        draw_node = "TUVW"[winner]
        body += '<%s%d/><AGARI ba="0,0" hai="%s" machi="%d" ten="30,1000,0" yaku="0,1" who="%d" fromWho="%d"%s/>' % (
            draw_node, draw, ",".join(map(str, sorted(hand + [draw]))), draw, winner, winner, sc)
    return ("2011030100gm-0009-0000-000000c1&tw=0",
            record(["a", "b", "c", "d"], 9, body, "250,0.0,250,0.0,250,0.0,250,0.0"))


class Agari(E2E):
    def script(self, script, *args, timeout=300):
        code, out, err = self.run_script(script, *args, options=("--quiet",), timeout=timeout)
        self.assertEqual(code, 0, err)
        self.assertNotRegex(err, r"\.js:\d+: ", "a script error")
        return out

    def test_real_records_every_win_equals_the_record(self):
        source = os.environ.get("BALVEK_REAL_RECORDS")
        self.assertTrue(source and os.path.isdir(source), "BALVEK_REAL_RECORDS names no folder")
        # A copy the analyzer may write to (it downloads into the folder); the records are read-only.
        shutil.copytree(source, self.records, dirs_exist_ok=True)
        for base, dirs, _ in os.walk(self.records):
            for path in [base] + [os.path.join(base, d) for d in dirs]:
                os.chmod(path, os.stat(path).st_mode | stat.S_IWUSR)
        # The situation followed from the events, beside the situational yaku of each win.
        situation = json.loads(self.script("agari_situation.js"))
        self.assertEqual(situation["differ"], [])
        for flag in ("riichi", "double", "ippatsu", "haitei", "houtei", "rinshan", "chankan"):
            self.assertGreater(situation["seen"].get(flag, 0), 0, flag)

        table = self.script(AGARI)
        self.assertRegex(table, r"\nall +%d +0\n" % situation["wins"])
        ours = json.loads(self.script(AGARI, "--json"))
        files = {analyzer_e2e.name_of(f): f for f in analyzer_e2e.record_files(self.records)}
        self.assertEqual(sorted(r["name"] for r in ours["records"]), sorted(files))
        for r in ours["records"]:
            with self.subTest(record=r["name"]):
                self.assertEqual([comparable(w) for w in r["wins"]], wins_of(files[r["name"]]))

    def test_generated_records_one_win_per_agari_each_paid_in_full(self):
        files = self.generate(12, seed=8)
        ours = json.loads(self.script(AGARI, "--json"))
        self.assertEqual(len(ours["records"]), 12)
        for r in ours["records"]:
            theirs = wins_of(next(f for f in files if analyzer_e2e.name_of(f) == r["name"]))
            self.assertEqual([(w["round"], w["who"], w["fromWho"]) for w in r["wins"]],
                             [(w["round"], w["who"], w["fromWho"]) for w in theirs])
            for w in r["wins"]:
                self.assertTrue(w["han"] > 0 or w["yakuman"], w)
                self.assertEqual(set(w), {"round", "who", "fromWho", "yaku", "yakuman", "fu", "han", "points",
                                          "limit", "sc"})
                # What the others pay is what the winner gets, sticks apart.
                self.assertGreaterEqual(w["sc"][w["who"]], w["points"])
                self.assertEqual(sum(w["sc"]) % 1000, 0, w)
                if w["who"] != w["fromWho"]:
                    self.assertEqual([s for s in range(4) if w["sc"][s] < 0], [w["fromWho"]])
        text = self.script(AGARI)
        self.assertRegex(text, r"\nall +%d +\d+\n" % sum(len(r["wins"]) for r in ours["records"]))

    def test_first_draws(self):
        name, text = first_draws()
        folder = os.path.join(self.records, "log", "201103")
        os.makedirs(folder)
        with open(os.path.join(folder, name + ".mjlog"), "wb") as f:
            f.write(gzip.compress(text.encode("utf-8")))
        wins = json.loads(self.script(AGARI, "--json"))["records"][0]["wins"]
        self.assertEqual([(w["round"], w["who"], w["fromWho"]) for w in wins], [(0, 0, 0), (1, 2, 2), (2, 0, 0)])
        # The heavenly hand (the dealer, 48000 from three), the earthly hand (32000), then a call came first: no yakuman.
        self.assertEqual([w["yakuman"] for w in wins], [[37], [38], []])
        self.assertEqual(wins[0]["sc"], [48000, -16000, -16000, -16000])
        self.assertEqual(wins[1]["sc"], [-8000, -16000, 32000, -8000])
        self.assertIn([0, 1], wins[2]["yaku"])

    def test_viewer_values_equal_agari_js_and_the_calculator(self):
        self.generate(4, seed=5)
        ours = json.loads(self.script(AGARI, "--json"))
        ready = candidates = 0
        for r in ours["records"]:
            with self.subTest(record=r["name"]):
                seen = json.loads(self.script("replay_values.js", r["name"]))
                self.assertIsNone(seen["failed"])
                self.assertEqual(seen["differ"], [])
                keys = ("round", "who", "fromWho")
                self.assertEqual([[w[k] for k in keys] for w in seen["wins"]], [[w[k] for k in keys] for w in r["wins"]])
                for viewer, script in zip(seen["wins"], r["wins"]):
                    self.assertEqual({k: viewer["ours"][k] for k in script if k not in keys},
                                     {k: script[k] for k in script if k not in keys})
                    self.assertIsInstance(viewer["differs"], list)
                ready += seen["ready"]
                candidates += seen["candidates"]
        self.assertGreater(ready, 20)
        self.assertGreater(candidates, 20)

    def hand(self, hand, *settings):
        return json.loads(self.script(HAND, "--json", hand, *settings))

    def test_hand_calculator_logic(self):
        # The waits of a ready hand (non-dealer, dora 2m), each as the win on it scores.
        base = ("seat=2", "dora=1m")
        ready = self.hand("23456m234p567s88s", *base)
        self.assertEqual(ready["syanten"], 0)
        self.assertEqual([w["kind"] for w in ready["waits"]], [0, 3, 6])
        for w in ready["waits"]:
            tile = "%dm" % (w["kind"] + 1)
            win = self.hand("23456m234p567s88s" + tile, *base)
            self.assertEqual(win["syanten"], -1)
            self.assertEqual((win["win"]["ron"], win["win"]["tsumo"]), (w["ron"], w["tsumo"]), tile)
        # 1m: pinfu and dora; 4m and 7m: tanyao too
        self.assertEqual([w["ron"]["points"] for w in ready["waits"]], [2000, 3900, 3900])

        # Complete hands, each won on its last closed tile: the yaku (or yakuman) ids that must be
        # there and the points, claimed and drawn (None: no yaku).
        hand = "123m456p789s11z22z2z"  # east pair, south triplet, shanpon
        cases = [
            (hand, ("seat=2",), None, ([0], 1500)),
            (hand, ("seat=2", "riichi=1"), ([1], 1300), ([0, 1], 2700)),
            (hand, ("seat=2", "riichi=2", "ippatsu=1"), ([2, 21], 5200), ([0, 2, 21], 8000)),
            (hand, ("seat=2", "riichi=1", "last=1"), ([1, 6], 2600), ([0, 1, 5], 5200)),
            (hand, ("seat=2", "first=1"), None, ([38], 32000)),
            (hand, ("seat=0", "first=1"), None, ([37], 48000)),
            ("22z 123m 456p 789s 111z", ("seat=0", "round=0"), ([10, 14], 2900), ([10, 14], 3000)),
            ("11m999p 555z 666z 777z", ("seat=1",), ([39], 32000), ([39], 32000)),
            ("19m19p19s23456z11z7z", ("seat=1",), ([47], 32000), ([47], 32000)),
        ]
        for text, settings, ron, tsumo in cases:
            with self.subTest(hand=text, settings=settings):
                r = self.hand(text, *settings)
                self.assertIsNone(r["error"])
                self.assertEqual(r["syanten"], -1)
                for got, want in ((r["win"]["ron"], ron), (r["win"]["tsumo"], tsumo)):
                    self.assertTrue(got["agari"])
                    if want is None:
                        self.assertEqual((got["han"], got["yakuman"], got["points"]), (0, [], 0))
                        continue
                    seen = got["yakuman"] or [y[0] for y in got["yaku"]]
                    self.assertEqual(sorted(set(want[0]) & set(seen)), sorted(want[0]), seen)
                    self.assertEqual(got["points"], want[1])

        # The discards of a hand of 14: shanten and acceptance as the review counts them (the dora
        # indicator seen), and for those that leave it ready their waits with what they pay.
        r = self.hand("23456m234p567s88s9p", *base)
        self.assertEqual(r["syanten"], 0)
        by_kind = {d["kind"]: d for d in r["discards"]}
        self.assertEqual(by_kind[17]["waits"], ready["waits"])
        self.assertEqual((by_kind[17]["shanten"], by_kind[17]["acceptance"]), (0, 3 + 3 + 4))
        self.assertEqual(by_kind[17]["bestWait"]["kind"], 3)
        self.assertEqual([d["kind"] for d in r["discards"] if d["best"]], [17])
        self.assertTrue(all(d["waits"] is None for d in r["discards"] if d["shanten"] > 0))

        # Refusals: each names the group at fault.
        for text, key, at in [("123m456p789s11z2z", "hand.error.count", "12"),
                              ("12x3m", "hand.error.character", "12x3m"), ("123", "hand.error.suit", "123"),
                              ("8z", "hand.error.honor", "8z"), ("11111m", "hand.error.tooMany", "11111m"),
                              ("123m 124m", "hand.error.meld", "124m"), ("(1111m)", "hand.error.closedKan", "(1111m)"),
                              ("", "hand.error.empty", "")]:
            with self.subTest(hand=text):
                self.assertEqual(self.hand(text)["error"], {"key": key, "at": at})
        self.assertEqual(self.hand("234m999p11s", "three=1")["error"],
                         {"key": "hand.error.threePlayers", "at": "234m999p11s"})


if __name__ == "__main__":
    analyzer_e2e.BIN = sys.argv.pop(1)
    unittest.main()
