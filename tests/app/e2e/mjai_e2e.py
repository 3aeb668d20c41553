#!/usr/bin/env python3
"""End-to-end tests of the mjai export (pages/common/mjai.js) through
scripts/mjai.js and the viewer's save, run by balvek-script over
hand-written and generated records; a small mjai reader here replays the
events back and meets the replay's own hands and scores.

usage: mjai_e2e.py BIN_DIR [unittest arguments, e.g. Mjai.test_every_event_kind]
"""
import json
import os
import sys
import unittest

import analyzer_e2e
import review_e2e
from analyzer_e2e import E2E, ROOT

MJAI = os.path.join(ROOT, "scripts", "mjai.js")

# ---- a record with every event kind ------------------------------------------------
# Tile ids: kind * 4 + copy; 1m..9m are kinds 0..8, 1p..9p 9..17, 1s..9s
# 18..26, E S W N P F C 27..33; copy 0 of each five is red (16, 52, 88).
# Round 1 (east 1, 1 honba, 2 sticks): a pon, a chi of a red five, an open
# kan with its new indicator, a riichi paid, a double ron (the riichi winner
# with ura markers). Round 2: a closed kan and an added kan, each with its
# indicator, an exhaustive draw. Round 3: an abortive draw (nine
# terminals). Round 4: the dealer wins on its own draw.
FIXTURE_NAME = "2011030100gm-0009-0000-0000c0de&tw=0"
FIXTURE = (
    '<mjloggm ver="2.3"><SHUFFLE seed="x" ref=""/><GO type="9" lobby="0"/>'
    '<UN n0="%E3%81%82%E3%81%8B" n1="a%22b%5Cc" n2="" n3="Bob" dan="0,0,0,0" rate="1500,1500,1500,1500" '
    'sx="M,F,C,M"/><TAIKYOKU oya="0"/>'
    '<INIT seed="0,1,2,0,0,104" ten="250,250,240,240" oya="0" hai0="0,4,8,52,53,56,60,72,73,108,109,110,132" '
    'hai1="69,70,71,1,5,9,96,100,105,112,113,116,117" hai2="133,134,12,40,45,48,92,93,94,121,122,128,129" '
    'hai3="16,21,120,36,41,46,24,28,32,84,89,95,114"/>'
    '<T44/><D132/><N who="2" m="50794"/><F12/><N who="3" m="9351"/><G120/>'
    '<T68/><D68/><N who="1" m="17411"/><U76/><DORA hai="101"/><E76/>'
    '<V37/><F37/><W115/><G114/>'
    '<T74/><REACH who="0" step="1"/><D52/><REACH who="0" step="2"/>'
    '<U85/><E85/>'
    '<AGARI ba="1,3" ten="30,3900,0" yaku="1,1,7,1" doraHaiUra="30" who="0" fromWho="1" '
    'sc="240,72,250,-42,240,0,240,0"/>'
    '<AGARI ba="0,0" ten="30,1000,0" yaku="19,1" who="2" fromWho="1" sc="312,0,208,-10,240,10,240,0"/>'
    '<INIT seed="0,2,0,0,0,45" ten="312,198,250,240" oya="0" hai0="76,77,78,124,0,4,8,48,52,56,100,101,104" '
    'hai1="125,126,36,40,44,24,28,32,112,113,116,120,128" hai2="1,5,9,13,17,21,60,64,68,108,109,110,132" '
    'hai3="72,80,84,88,92,96,69,70,37,41,133,134,121"/>'
    '<T79/><N who="0" m="19456"/><T102/><DORA hai="46"/><D124/>'
    '<N who="1" m="47723"/><E128/><V73/><F73/><W53/><G53/><T12/><D12/>'
    '<U127/><N who="1" m="47731"/><U57/><DORA hai="61"/><E57/>'
    '<V25/><F25/><W81/><G121/>'
    '<RYUUKYOKU ba="2,0" sc="312,15,198,-15,250,15,240,-15" hai0="0,4,8,48,52,56,100,101,102,104" '
    'hai2="1,5,9,13,17,21,60,64,68,108,109,110,132"/>'
    '<INIT seed="1,3,0,0,0,105" ten="327,183,265,225" oya="1" hai0="4,8,12,17,20,24,40,44,48,76,80,84,89" '
    'hai1="0,32,36,68,72,104,108,112,116,120,124,128,16" hai2="5,9,13,21,25,29,41,45,49,53,56,60,64" '
    'hai3="6,10,14,22,26,30,77,81,85,90,92,96,100"/>'
    '<U132/><RYUUKYOKU type="yao9" ba="3,0" sc="327,0,183,0,265,0,225,0" '
    'hai1="0,32,36,68,72,104,108,112,116,120,124,128,16,132"/>'
    '<INIT seed="1,4,0,0,0,105" ten="327,183,265,225" oya="1" hai0="4,8,12,17,20,24,40,44,48,76,80,84,89" '
    'hai1="0,7,11,52,57,61,72,73,74,108,109,110,132" hai2="5,9,13,21,25,29,41,45,49,53,56,60,64" '
    'hai3="6,10,14,22,26,30,77,81,85,90,92,96,100"/>'
    '<U133/><AGARI ba="4,0" ten="40,12000,1" yaku="0,1,23,2" who="1" fromWho="1" '
    'sc="327,-41,183,123,265,-41,225,-41" owari="286,8.6,306,40.6,224,-17.6,184,-31.6"/>'
    '</mjloggm>')

# The events of FIXTURE, written out by hand.
EXPECTED = r'''
{"type":"start_game","names":["あか","a\"b\\c","","Bob"]}
{"type":"start_kyoku","bakaze":"E","kyoku":1,"honba":1,"kyotaku":2,"oya":0,"dora_marker":"9s","scores":[25000,25000,24000,24000],"tehais":[["1m","2m","3m","5p","5pr","6p","7p","1s","1s","E","E","E","C"],["1m","2m","3m","9p","9p","9p","7s","8s","9s","S","S","W","W"],["4m","2p","3p","4p","6s","6s","6s","N","N","F","F","C","C"],["5mr","6m","7m","8m","9m","1p","2p","3p","4s","5s","6s","S","N"]]}
{"type":"tsumo","actor":0,"pai":"3p"}
{"type":"dahai","actor":0,"pai":"C","tsumogiri":false}
{"type":"pon","actor":2,"target":0,"pai":"C","consumed":["C","C"]}
{"type":"dahai","actor":2,"pai":"4m","tsumogiri":false}
{"type":"chi","actor":3,"target":2,"pai":"4m","consumed":["5mr","6m"]}
{"type":"dahai","actor":3,"pai":"N","tsumogiri":false}
{"type":"tsumo","actor":0,"pai":"9p"}
{"type":"dahai","actor":0,"pai":"9p","tsumogiri":true}
{"type":"daiminkan","actor":1,"target":0,"pai":"9p","consumed":["9p","9p","9p"]}
{"type":"tsumo","actor":1,"pai":"2s"}
{"type":"dora","dora_marker":"8s"}
{"type":"dahai","actor":1,"pai":"2s","tsumogiri":true}
{"type":"tsumo","actor":2,"pai":"1p"}
{"type":"dahai","actor":2,"pai":"1p","tsumogiri":true}
{"type":"tsumo","actor":3,"pai":"S"}
{"type":"dahai","actor":3,"pai":"S","tsumogiri":false}
{"type":"tsumo","actor":0,"pai":"1s"}
{"type":"reach","actor":0}
{"type":"dahai","actor":0,"pai":"5pr","tsumogiri":false}
{"type":"reach_accepted","actor":0}
{"type":"tsumo","actor":1,"pai":"4s"}
{"type":"dahai","actor":1,"pai":"4s","tsumogiri":true}
{"type":"hora","actor":0,"target":1,"deltas":[7200,-4200,0,0],"ura_markers":["8m"]}
{"type":"hora","actor":2,"target":1,"deltas":[0,-1000,1000,0]}
{"type":"end_kyoku"}
{"type":"start_kyoku","bakaze":"E","kyoku":1,"honba":2,"kyotaku":0,"oya":0,"dora_marker":"3p","scores":[31200,19800,25000,24000],"tehais":[["1m","2m","3m","4p","5pr","6p","2s","2s","2s","8s","8s","9s","P"],["7m","8m","9m","1p","2p","3p","S","S","W","N","P","P","F"],["1m","2m","3m","4m","5m","6m","7p","8p","9p","E","E","E","C"],["1p","2p","9p","9p","1s","3s","4s","5sr","6s","7s","N","C","C"]]}
{"type":"tsumo","actor":0,"pai":"2s"}
{"type":"ankan","actor":0,"consumed":["2s","2s","2s","2s"]}
{"type":"tsumo","actor":0,"pai":"8s"}
{"type":"dora","dora_marker":"3p"}
{"type":"dahai","actor":0,"pai":"P","tsumogiri":false}
{"type":"pon","actor":1,"target":0,"pai":"P","consumed":["P","P"]}
{"type":"dahai","actor":1,"pai":"F","tsumogiri":false}
{"type":"tsumo","actor":2,"pai":"1s"}
{"type":"dahai","actor":2,"pai":"1s","tsumogiri":true}
{"type":"tsumo","actor":3,"pai":"5p"}
{"type":"dahai","actor":3,"pai":"5p","tsumogiri":true}
{"type":"tsumo","actor":0,"pai":"4m"}
{"type":"dahai","actor":0,"pai":"4m","tsumogiri":true}
{"type":"tsumo","actor":1,"pai":"P"}
{"type":"kakan","actor":1,"pai":"P","consumed":["P","P","P"]}
{"type":"tsumo","actor":1,"pai":"6p"}
{"type":"dora","dora_marker":"7p"}
{"type":"dahai","actor":1,"pai":"6p","tsumogiri":true}
{"type":"tsumo","actor":2,"pai":"7m"}
{"type":"dahai","actor":2,"pai":"7m","tsumogiri":true}
{"type":"tsumo","actor":3,"pai":"3s"}
{"type":"dahai","actor":3,"pai":"N","tsumogiri":false}
{"type":"ryukyoku","deltas":[1500,-1500,1500,-1500]}
{"type":"end_kyoku"}
{"type":"start_kyoku","bakaze":"E","kyoku":2,"honba":3,"kyotaku":0,"oya":1,"dora_marker":"9s","scores":[32700,18300,26500,22500],"tehais":[["2m","3m","4m","5m","6m","7m","2p","3p","4p","2s","3s","4s","5s"],["1m","5mr","9m","1p","9p","1s","9s","E","S","W","N","P","F"],["2m","3m","4m","6m","7m","8m","2p","3p","4p","5p","6p","7p","8p"],["2m","3m","4m","6m","7m","8m","2s","3s","4s","5s","6s","7s","8s"]]}
{"type":"tsumo","actor":1,"pai":"C"}
{"type":"ryukyoku","deltas":[0,0,0,0]}
{"type":"end_kyoku"}
{"type":"start_kyoku","bakaze":"E","kyoku":2,"honba":4,"kyotaku":0,"oya":1,"dora_marker":"9s","scores":[32700,18300,26500,22500],"tehais":[["2m","3m","4m","5m","6m","7m","2p","3p","4p","2s","3s","4s","5s"],["1m","2m","3m","5pr","6p","7p","1s","1s","1s","E","E","E","C"],["2m","3m","4m","6m","7m","8m","2p","3p","4p","5p","6p","7p","8p"],["2m","3m","4m","6m","7m","8m","2s","3s","4s","5s","6s","7s","8s"]]}
{"type":"tsumo","actor":1,"pai":"C"}
{"type":"hora","actor":1,"target":1,"deltas":[-4100,12300,-4100,-4100]}
{"type":"end_kyoku"}
{"type":"end_game"}
'''.strip().split("\n")

# ---- a small mjai reader -----------------------------------------------------------

SUITS = "mps"
HONORS = "ESWNPFC"


def tile_key(name):
    """1m..9s, honours last, a red five after the plain ones of its kind."""
    if name in HONORS:
        return (27 + HONORS.index(name), 0)
    return (SUITS.index(name[1]) * 9 + int(name[0]) - 1, 1 if name.endswith("r") else 0)


def tiles_sorted(names):
    return sorted(names, key=tile_key)


class Reader:
    """Replays mjai events: each seat's closed hand and its score, carried
    from the first round by the riichi sticks and the deltas alone. Each game
    gives a list of rounds, each {hands, scores} as they stand when the round
    ends (the scores before its deltas), and the game's final scores: the
    sticks left on the table at the end go to the first place (on equal
    scores the lower seat)."""

    def __init__(self, test):
        self.test = test
        self.games = []
        self.game = None

    def take(self, line):
        event = json.loads(line)
        getattr(self, "on_" + event["type"])(event)

    def on_start_game(self, e):
        self.test.assertIsNone(self.game, "start_game inside a game")
        self.test.assertEqual(len(e["names"]), 4)
        self.game = {"rounds": [], "scores": None, "final": None, "names": e["names"]}
        self.hands = None

    def on_start_kyoku(self, e):
        self.test.assertIsNone(self.hands, "start_kyoku inside a round")
        if self.game["scores"] is None:
            self.game["scores"] = list(e["scores"])
        self.test.assertEqual(e["scores"], self.game["scores"], "the round begins with the scores carried")
        self.hands = [list(h) for h in e["tehais"]]
        for hand in self.hands:
            self.test.assertEqual(len(hand), 13)
            self.test.assertEqual(hand, tiles_sorted(hand))
        self.deltas = [0, 0, 0, 0]
        self.last_discard = None
        self.sticks = e["kyotaku"]

    def take_out(self, seat, tiles):
        for t in tiles:
            self.test.assertIn(t, self.hands[seat])
            self.hands[seat].remove(t)

    def on_tsumo(self, e):
        self.hands[e["actor"]].append(e["pai"])

    def on_dahai(self, e):
        hand = self.hands[e["actor"]]
        if e["tsumogiri"]:
            self.test.assertEqual(hand[-1], e["pai"], "tsumogiri: the tile just drawn")
        self.take_out(e["actor"], [e["pai"]])
        self.last_discard = (e["actor"], e["pai"])

    def on_call(self, e):
        self.test.assertEqual(self.last_discard, (e["target"], e["pai"]), "a call takes the last discard")
        self.take_out(e["actor"], e["consumed"])

    on_chi = on_pon = on_daiminkan = on_call

    def on_kakan(self, e):
        self.test.assertEqual(len(e["consumed"]), 3)
        self.take_out(e["actor"], [e["pai"]])

    def on_ankan(self, e):
        self.test.assertEqual(len(set(t.rstrip("r") for t in e["consumed"])), 1)
        self.take_out(e["actor"], e["consumed"])

    def on_reach(self, e):
        pass

    on_dora = on_reach

    def on_reach_accepted(self, e):
        self.game["scores"][e["actor"]] -= 1000
        self.sticks += 1

    def on_hora(self, e):
        self.sticks = 0
        self.add(e["deltas"])

    def on_ryukyoku(self, e):
        self.add(e["deltas"])

    def add(self, deltas):
        self.deltas = [a + b for a, b in zip(self.deltas, deltas)]

    def on_end_kyoku(self, e):
        self.game["rounds"].append({"hands": [tiles_sorted(h) for h in self.hands],
                                    "scores": list(self.game["scores"])})
        self.game["scores"] = [a + b for a, b in zip(self.game["scores"], self.deltas)]
        self.hands = None

    def on_end_game(self, e):
        self.test.assertIsNone(self.hands, "end_game inside a round")
        final = self.game["scores"]
        top = max(range(4), key=lambda s: (final[s], -s))
        final[top] += 1000 * self.sticks
        self.game["final"] = final
        self.games.append(self.game)
        self.game = None


class Mjai(E2E):
    write_records = review_e2e.Review.write_records

    def export(self, *args, code=0, timeout=120):
        status, out, err = self.run_script(MJAI, *args, options=("--quiet",), timeout=timeout)
        self.assertEqual(status, code, err)
        self.assertNotRegex(err, r"\.js:\d+: ", "a script error")
        return out, err

    def round_trip(self, out):
        """Reads the export back and compares it with the replay's own
        hands and scores, record by record; returns the records."""
        reader = Reader(self)
        for line in out.splitlines():
            reader.take(line)
        self.assertIsNone(reader.game, "the last game has no end_game")
        code, probe, err = self.run_script("mjai_probe.js", options=("--quiet",), timeout=900)
        self.assertEqual(code, 0, err)
        records = json.loads(probe)["records"]
        self.assertEqual(len(reader.games), len(records))
        for game, record in zip(reader.games, records):
            with self.subTest(record=record["name"]):
                self.assertEqual(len(game["rounds"]), len(record["rounds"]))
                for r, (mine, theirs) in enumerate(zip(game["rounds"], record["rounds"])):
                    self.assertEqual(mine["hands"], [tiles_sorted(h) for h in theirs["hands"]], "round %d" % r)
                    self.assertEqual(mine["scores"], theirs["scores"], "round %d" % r)
                self.assertEqual(game["final"], record["final"])
        return records

    def test_every_event_kind_as_written_by_hand(self):
        self.write_records((FIXTURE_NAME, FIXTURE))
        out, err = self.export("--record", FIXTURE_NAME)
        self.assertEqual(out.split("\n"), EXPECTED + [""])
        self.assertEqual(self.export()[0], out)
        self.round_trip(out)

    def test_three_player_and_broken_records_are_named_and_passed_over(self):
        three_name, three = review_e2e.three_player_nuki()
        broken_name = FIXTURE_NAME.replace("c0de", "dead")
        # Seat 3 discards a tile that is not in its hand.
        broken = FIXTURE.replace("<G120/>", "<G135/>", 1)
        self.write_records((FIXTURE_NAME, FIXTURE), (three_name, three), (broken_name, broken))
        out, err = self.export()
        self.assertEqual(out.split("\n"), EXPECTED + [""])
        self.assertIn("%s: a three-player game cannot be written as mjai events" % three_name, err)
        self.assertIn("%s: the record could not be replayed" % broken_name, err)
        cases = [
            (three_name, "three-player game"),
            (broken_name, "could not be replayed"),
            (FIXTURE_NAME.replace("c0de", "0000"), "was not found"),
        ]
        for name, message in cases:
            with self.subTest(record=name):
                out, err = self.export("--record", name, code=1)
                self.assertEqual(out, "")
                self.assertIn("%s: " % name, err)
                self.assertIn(message, err)

    def test_generated_games_read_back_to_the_replays_hands_and_scores(self):
        files = self.generate(25, seed=7)
        self.write_records((FIXTURE_NAME, FIXTURE))
        out, err = self.export()
        self.assertEqual(err, "")
        records = self.round_trip(out)
        self.assertEqual(len(records), len(files) + 1)
        kinds = {json.loads(line)["type"] for line in out.splitlines()}
        self.assertLessEqual({"chi", "pon", "daiminkan", "kakan", "ankan", "dora", "reach", "reach_accepted",
                              "hora", "ryukyoku"}, kinds)

    def test_the_viewer_saves_the_game_through_the_save_dialog(self):
        three_name, three = review_e2e.three_player_nuki()
        self.write_records((FIXTURE_NAME, FIXTURE), (three_name, three))
        target = os.path.join(self.tmp, "game.json")
        expected = "\n".join(EXPECTED) + "\n"
        cases = [
            # name, --save-as, message, saved
            (FIXTURE_NAME, target, "The game was saved as mjai events (%d lines)." % len(EXPECTED), True),
            (FIXTURE_NAME, None, "", False),
            (three_name, target, "%s: a three-player game cannot be written as mjai events" % three_name, False),
        ]
        for name, save_as, message, saved in cases:
            with self.subTest(record=name, save_as=save_as):
                if os.path.exists(target):
                    os.remove(target)
                options = ("--quiet",) + (("--save-as", save_as) if save_as else ())
                code, out, err = self.run_script("mjai_save_headless.js", name, options=options)
                self.assertEqual(code, 0, err)
                seen = json.loads(out)
                self.assertTrue(seen["message"].startswith(message), seen["message"])
                self.assertEqual(seen["saved"], saved)
                if saved:
                    with open(target, "rb") as f:
                        self.assertEqual(f.read(), expected.encode("utf-8"))
                else:
                    self.assertFalse(os.path.exists(target))


if __name__ == "__main__":
    analyzer_e2e.BIN = sys.argv.pop(1)
    unittest.main()
