#!/usr/bin/env python3
"""End-to-end tests of the discard review (pages/common/review.js) through
scripts/review.js, against the plain reference of review_reference.js, both
run by balvek-script over hand-written and generated records.

usage: review_e2e.py BIN_DIR [unittest arguments, e.g. Review.test_hands]
"""
import gzip
import json
import os
import sys
import unittest
import urllib.parse
from xml.etree import ElementTree

import analyzer_e2e
from analyzer_e2e import E2E, ROOT

REVIEW = os.path.join(ROOT, "scripts", "review.js")
REFERENCE = "review_reference.js"


def ids(*pairs):
    """Tile ids from (kind, copy) pairs."""
    return [k * 4 + c for k, c in pairs]


def kinds(*ks):
    """Tile ids of the kinds, each repeated kind taking the next copy."""
    out, used = [], {}
    for k in ks:
        out.append(k * 4 + used.get(k, 0))
        used[k] = used.get(k, 0) + 1
    return out


def record(names, game_type, body, owari):
    """A record text: players, the rounds in `body`, owari in the last node."""
    un = "".join(' n%d="%s"' % (i, n) for i, n in enumerate(names))
    body = body[:-2] + ' owari="%s"/>' % owari
    return ('<mjloggm ver="2.3"><SHUFFLE seed="x" ref=""/><GO type="%d" lobby="0"/><UN%s dan="0,0,0,0" '
            'rate="1500,1500,1500,1500" sx="M,M,M,M"/><TAIKYOKU oya="0"/>%s</mjloggm>' % (game_type, un, body))


def init(seed0, hands, dora, ten="250,250,250,250"):
    attrs = ['<INIT seed="%d,0,0,0,0,%d" ten="%s" oya="0"' % (seed0, dora, ten)]
    for seat, hand in enumerate(hands):
        if hand:
            attrs.append(' hai%d="%s"' % (seat, ",".join(map(str, hand))))
    return "".join(attrs) + "/>"


def rest_of(used, n, start=0):
    """n tile ids from `start` on that `used` does not hold; they join it."""
    out = []
    tile = start
    while len(out) < n:
        if tile not in used:
            out.append(tile)
            used.add(tile)
        tile += 1
    return out


def closed_call_kan_riichi():
    """Four players, the owner seat 0. Round 0: a closed kan of 3s, a pon of
    east, then riichi, and discards after it; round 1: a hand one away from
    seven pairs. Both rounds end in a draw."""
    owner = ids((0, 0), (1, 0), (2, 0), (9, 0), (9, 1), (13, 1), (14, 0), (20, 0), (20, 1), (20, 2), (27, 0),
                (27, 1), (33, 0))
    used = set(owner) | {83, 133, 110, 9, 41, 42}
    seat1 = [110] + rest_of(used, 12, 40)
    seat2 = rest_of(used, 13, 60)
    seat3 = rest_of(used, 13, 0)
    draws = rest_of(used, 12, 90)
    body = init(0, [owner, seat1, seat2, seat3], 130)
    body += ('<T83/><N who="0" m="%d"/><T133/><DORA hai="131"/><D0/>' % (80 << 8) +
             '<U%d/><E110/>' % draws[0] +
             # pon of east (kind 27) from seat 1: copies 0..2, called copy 2, copy 3 left out
             '<N who="0" m="%d"/><D4/>' % ((27 * 3 + 2) << 9 | 3 << 5 | 8 | 1) +
             '<U%d/><E%d/><V%d/><F%d/><W%d/><G%d/>' % (draws[1], draws[1], draws[2], draws[2], draws[3], draws[3]) +
             '<T9/><REACH who="0" step="1"/><D8/><REACH who="0" step="2"/>' +
             '<U%d/><E%d/><V%d/><F%d/><W%d/><G%d/>' % (draws[4], draws[4], draws[5], draws[5], draws[6], draws[6]) +
             '<T41/><D41/><U%d/><E%d/>' % (draws[7], draws[7]) +
             '<RYUUKYOKU ba="0,1" sc="240,30,250,-10,250,-10,250,-10" hai0="1"/>')
    pairs = kinds(0, 0, 4, 4, 10, 10, 12, 12, 20, 20, 27, 27, 31)
    used = set(pairs) | {125, 126}
    others = [rest_of(used, 13, 36), rest_of(used, 13, 60), rest_of(used, 13, 90)]
    more = rest_of(used, 6, 0)
    body += init(1, [pairs] + others, 100, "270,240,240,240")
    body += ('<T125/><D%d/>' % pairs[-1] + '<U%d/><E%d/>' % (more[0], more[0]) +
             '<V126/><F126/>' + '<W%d/><G%d/>' % (more[1], more[1]) + '<T%d/><D%d/>' % (more[2], more[2]) +
             '<RYUUKYOKU ba="1,0" sc="270,0,240,0,240,0,240,0"/>')
    return ("2011020100gm-0009-0000-000000a1&tw=0",
            record(["Owner", "b", "c", "d"], 9, body, "270,17.0,240,-6.0,240,-4.0,240,-7.0"))


def three_player_nuki():
    """Three players (game type bit 0x10), the owner seat 1: sets north aside,
    draws its replacement and discards; then wins."""
    owner = kinds(0, 8, 9, 10, 11, 18, 19, 20, 30, 31, 31, 32, 32)
    used = set(owner) | {121, 45, 122}
    seat0 = rest_of(used, 13, 36)
    seat2 = rest_of(used, 13, 70)
    draws = rest_of(used, 4, 100)
    body = init(0, [seat0, owner, seat2, []], 130, "350,350,350,0")
    body += ('<T%d/><D%d/>' % (draws[0], draws[0]) +
             '<U121/><N who="1" m="%d"/><U45/><E0/>' % (120 << 8 | 0x20) +
             '<V%d/><F%d/>' % (draws[1], draws[1]) + '<T%d/><D%d/>' % (draws[2], draws[2]) +
             '<U122/><E45/>' +
             '<AGARI ba="0,0" ten="30,1000,0" yaku="8,1" who="1" fromWho="1" sc="350,-5,350,10,350,-5,0,0"/>')
    return ("2011020200gm-0019-0000-000000b2&tw=1",
            record(["x", "Owner", "z", ""], 0x19, body, "345,5.0,360,26.0,345,-31.0,0,0.0"))


class Review(E2E):
    def write_records(self, *records):
        folder = os.path.join(self.records, "log", "201102")
        os.makedirs(folder, exist_ok=True)
        for name, text in records:
            with open(os.path.join(folder, name + ".mjlog"), "wb") as f:
                f.write(gzip.compress(text.encode("utf-8")))

    def script_json(self, script, *args):
        code, out, err = self.run_script(script, *args, options=("--quiet",))
        self.assertEqual(code, 0, err)
        self.assertNotRegex(err, r"\.js:\d+: ", "a script error")
        return json.loads(out)

    def test_hands_against_the_plain_reference(self):
        ready = kinds(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 26)  # 123m456m789m 1234p, 9s to discard
        cases = [
            # closed: discarding 9s leaves 1p and 4p, each held once; a 4p in a river
            dict(hand=ready, seen=[12 * 4 + 3], three=False),
            # after a call: 11 tiles
            dict(hand=kinds(3, 4, 5, 12, 13, 14, 22, 23, 27, 27, 31), seen=kinds(1, 1, 27), three=False),
            # after a kan: 11 tiles, the kan's tiles seen
            dict(hand=kinds(0, 1, 2, 9, 9, 15, 16, 24, 25, 31, 33), seen=ids((28, 0), (28, 1), (28, 2), (28, 3)),
                 three=False),
            # three players: 1m and 9m only, the kinds 2m to 8m have no tiles
            dict(hand=kinds(0, 0, 8, 9, 10, 11, 18, 19, 20, 30, 31, 31, 32, 32), seen=kinds(9), three=True),
            # seven pairs one away
            dict(hand=kinds(0, 0, 4, 4, 10, 10, 12, 12, 20, 20, 27, 27, 31, 33), seen=kinds(33, 33), three=False),
            # a hand with a quad of its own and lone honors
            dict(hand=kinds(4, 4, 4, 4, 12, 13, 14, 15, 16, 17, 24, 25, 28, 30), seen=[], three=False),
        ]
        code, out, err = self.run_script(REFERENCE, "hands", json.dumps(cases), options=("--quiet",))
        self.assertEqual(code, 0, err)
        results = json.loads(out)
        for case, result in zip(cases, results):
            with self.subTest(hand=case["hand"]):
                self.assertEqual(result["module"], result["plain"])
        first = {c["kind"]: c for c in results[0]["plain"]["candidates"]}
        # 1p: 4 - 1 held; 4p: 4 - 1 held - 1 in a river
        self.assertEqual(first[26], dict(kind=26, shanten=0, acceptance=5))
        self.assertEqual(results[0]["plain"]["best"], [26])
        # a three-player hand accepts no tile of 2m to 8m
        three = results[3]["plain"]["candidates"]
        self.assertTrue(all(c["acceptance"] <= 4 * 27 for c in three))

    def test_the_acceptance_helper_refuses_what_is_not_two_texts_of_hands(self):
        code, out, err = self.run_script(REFERENCE, "faults", options=("--quiet",))
        self.assertEqual(code, 0, err)
        seen = json.loads(out)
        invalid = "80070057"
        for case in ("none", "one", "number", "short", "uneven", "five", "letter", "kindsShort", "kindPast",
                     "kindNumber"):
            self.assertEqual(seen[case], invalid, case)
        self.assertEqual(seen["empty"], "")
        # Given the kind discarded, the answer keeps the candidates of the
        # lowest shanten number and that kind, as the whole answer has them.
        triples = lambda text: [text[i:i + 3] for i in range(1, len(text), 3)]
        whole = triples(seen["whole"])
        lowest = min(t[1] for t in whole)
        kept = [t for t in whole if t[1] == lowest or t[0] == "3"]
        self.assertLess(len(kept), len(whole))
        self.assertEqual(seen["best"], chr(48 + len(kept)) + "".join(kept))
        self.assertEqual(seen["two"], 14)
        # Two hands: 14 kinds (a count, then three units each), then one kind.
        self.assertEqual(seen["text"], 1 + 3 * 14 + 1 + 3)

    def test_fixture_records_equal_the_reference_riichi_calls_kans_and_three_players(self):
        self.write_records(closed_call_kan_riichi(), three_player_nuki())
        review = self.script_json(REVIEW, "--json")
        reference = self.script_json(REFERENCE, "records")
        self.assertEqual(review, reference)
        first, second = review["records"]
        self.assertEqual(first["owner"], 0)
        # Round 0: the kan's discard, the pon's, the riichi discard; the
        # discard after riichi (turn 3) is no decision. Round 1: two turns.
        self.assertEqual([(d["round"], d["turn"]) for d in first["decisions"]],
                         [(0, 0), (0, 1), (0, 2), (1, 0), (1, 1)])
        self.assertEqual([d["discard"] for d in first["decisions"][:3]], [0, 1, 2])
        self.assertEqual(second["owner"], 1)
        self.assertEqual([(d["round"], d["turn"]) for d in second["decisions"]], [(0, 0), (0, 1)])
        for d in first["decisions"] + second["decisions"]:
            self.assertEqual(set(d), {"round", "turn", "discard", "shanten", "acceptance", "bestShanten",
                                      "bestAcceptance", "best"})
            self.assertEqual(d["best"], sorted(d["best"]))

    def test_generated_records_equal_the_reference_and_a_second_run_replays_nothing(self):
        self.generate(30, seed=11)
        review = self.script_json(REVIEW, "--json")
        self.assertEqual(review, self.script_json(REFERENCE, "records"))
        self.assertEqual(len(review["records"]), 30)
        self.assertGreater(sum(len(r["decisions"]) for r in review["records"]), 30 * 20)
        code, out, err = self.run_script(REVIEW, options=("--quiet",))
        self.assertEqual(code, 0, err)
        self.assertIn("records: 30 (30 from the cache, 0 replayed)", out)
        self.assertEqual(self.script_json(REVIEW, "--json"), review)
        one = review["records"][7]["name"]
        self.assertEqual(self.script_json(REVIEW, "--json", "--record", one),
                         {"records": [review["records"][7]]})


    def viewer(self, name):
        code, out, err = self.run_script("replay_headless.js", name, options=("--quiet",))
        self.assertEqual(code, 0, err)
        self.assertNotRegex(err, r"\.js:\d+: ", "a script error")
        return json.loads(out)

    def test_viewer_hands_equal_the_replay_at_every_step_and_its_review_the_runner(self):
        self.write_records(closed_call_kan_riichi(), three_player_nuki())
        self.generate(6, seed=4)
        review = self.script_json(REVIEW, "--json")
        self.assertEqual(len(review["records"]), 8)
        for rec in review["records"]:
            with self.subTest(record=rec["name"]):
                seen = self.viewer(rec["name"])
                self.assertIsNone(seen["failed"])
                self.assertGreater(seen["steps"], 10)
                self.assertEqual(seen["differ"], [])
                self.assertEqual(seen["decisions"], rec["decisions"])
                last, rounds = seen["steps"] - 1, seen["rounds"]
                self.assertEqual(rounds[0], 0)
                # End, left, Home, right, two rounds on, one back; Enter is no move
                on = lambda at: next((r for r in rounds if r > at), last)
                back = lambda at: max([r for r in rounds if r < at] or [0])
                second = on(1)
                third = on(second)
                self.assertEqual(seen["shown"], [last, last - 1, 0, 1, second, third, back(third), "Enter"])

    def test_viewer_turns_each_called_tile_toward_the_seat_it_came_from(self):
        files = self.generate(40, seed=9)
        seen_sides = set()
        for path in files[:12]:
            name = os.path.basename(path)[:-len(".mjlog")]
            expected = []
            for node in ElementTree.fromstring(gzip.open(path).read()).iter("N"):
                m = int(node.get("m"))
                side = m & 3  # 1 the seat on the right, 2 across, 3 the left
                place = {3: 0, 2: 1}.get(side)
                if m & 0x4:
                    expected.append([0, 3, [0]])  # a chi: always from the left
                elif m & 0x8:
                    expected.append([1, 3, [2 if place is None else place]])
                elif m & 0x10:
                    at = 2 if place is None else place
                    expected.append([6, 4, [at, at + 1]])
                elif m & 0x20:
                    expected.append([2, 1, []])
                elif side == 0:
                    expected.append([4, 4, []])
                else:
                    expected.append([5, 4, [3 if place is None else place]])
                seen_sides.add(side)
            self.assertEqual(self.viewer(name)["melds"], expected, name)
        self.assertTrue({1, 2, 3} <= seen_sides, "calls from every side")

    def test_viewer_names_a_record_it_cannot_find(self):
        self.write_records(three_player_nuki())
        seen = self.viewer("2011020200gm-0019-0000-0000ffff&tw=1")
        self.assertIn("2011020200gm-0019-0000-0000ffff&tw=1", seen["failed"])


    def test_game_list_pages_the_owners_games_newest_first_with_their_review(self):
        files = self.generate(230, seed=21)
        review = {r["name"]: r for r in self.script_json(REVIEW, "--json")["records"]}
        code, out, err = self.run_script("games_headless.js", "", "5", options=("--quiet",))
        self.assertEqual(code, 0, err)
        self.assertNotRegex(err, r"\.js:\d+: ", "a script error")
        seen = json.loads(out)
        self.assertEqual(seen["statuses"][-1], "230 games (230 from the cache, 0 reviewed).")
        # Each record's owner and final scores, straight from its XML.
        owners = {}
        for path in files:
            name = os.path.basename(path)[:-len(".mjlog")]
            root = ElementTree.fromstring(gzip.open(path).read())
            seat = int(name[-1])
            owner = urllib.parse.unquote(root.find("UN").get("n%d" % seat, ""))
            owari = [float(v) for v in root.findall("*[@owari]")[-1].get("owari").split(",")]
            owners.setdefault(owner, []).append((name, [round(v * 100) for v in owari[0::2]]))
        player = seen["player"]
        self.assertEqual(len(owners[player]), max(len(g) for g in owners.values()))
        rows = [row for rows in seen["pages"] for row in rows]
        self.assertGreater(len(seen["pages"]), 2)
        self.assertEqual([len(p) for p in seen["pages"]][:-1], [5] * (len(seen["pages"]) - 1))
        self.assertEqual(seen["total"], len(owners[player]))
        mine = sorted(owners[player], reverse=True)
        self.assertEqual([r["name"] for r in rows], [n for n, _ in mine])
        for row, (name, scores) in zip(rows, mine):
            self.assertEqual([p["score"] for p in row["players"]], scores[:len(row["players"])])
            self.assertEqual([p["owner"] for p in row["players"]].index(True), int(name[-1]))
            self.assertEqual(row["link"], "../replay/?record=" + urllib.parse.quote(name, safe=""))
            self.assertRegex(row["when"], r"^%s-%s-%s %sh$" % (name[0:4], name[4:6], name[6:8], name[8:10]))
            decisions = review[name]["decisions"]
            best = sum(1 for d in decisions if d["discard"] in d["best"])
            self.assertEqual(row["best"], "%d of %d" % (best, len(decisions)))
        decisions = [d for name, _ in mine for d in review[name]["decisions"]]
        self.assertEqual(seen["shares"]["all"]["decisions"], len(decisions))
        self.assertEqual(seen["shares"]["all"]["best"], sum(1 for d in decisions if d["discard"] in d["best"]))
        self.assertEqual(seen["cacheShares"], seen["shares"])

        # A range: the list and the shares follow it.
        names = [n for n, _ in mine]
        day = names[len(names) // 2][:8]
        cases = [({"last": 50}, names[:50]),
                 ({"from": "%s-%s-%s" % (day[:4], day[4:6], day[6:]), "to": ""}, [n for n in names if n[:8] >= day]),
                 ({"from": "2000-01-01", "to": "2000-01-02"}, [])]
        for range_, expected in cases:
            code, out, err = self.run_script("games_headless.js", player, "1000", json.dumps(range_),
                                             options=("--quiet",))
            self.assertEqual(code, 0, err)
            seen = json.loads(out)
            self.assertEqual([r["name"] for rows in seen["pages"] for r in rows], expected, range_)
            decisions = [d for name in expected for d in review[name]["decisions"]]
            self.assertEqual(seen["shares"]["all"]["games"], len(expected))
            self.assertEqual(seen["shares"]["all"]["best"], sum(1 for d in decisions if d["discard"] in d["best"]))


if __name__ == "__main__":
    analyzer_e2e.BIN = sys.argv.pop(1)
    unittest.main()
