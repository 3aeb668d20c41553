#!/usr/bin/env python3
"""End-to-end tests of the statistics module (pages/stats/statistics.js)
through scripts/stats.js and through the statistics page's logic, both run
by balvek-script over hand-written and generated records.

usage: stats_e2e.py BIN_DIR [unittest arguments, e.g. Stats.test_known_records]
"""
import gzip
import json
import os
import re
import shutil
import subprocess
import sys
import unittest
import urllib.parse
from xml.etree import ElementTree

import analyzer_e2e
from analyzer_e2e import E2E, HERE, ROOT, record_files

STATS = os.path.join(ROOT, "scripts", "stats.js")
PAGE = os.path.join(HERE, "page_headless.js")


def tiles(kinds, copy):
    return [k * 4 + copy for k in kinds]


def init(hands, dealer=0):
    attrs = ['<INIT seed="%d,0,0,0,0,100" ten="250,250,250,250" oya="%d"' % (dealer, dealer)]
    for seat, hand in enumerate(hands):
        attrs.append(' hai%d="%s"' % (seat, ",".join(map(str, hand))))
    return "".join(attrs) + "/>"


def record(names, body, owari, dan="0,0,0,0", rate="1500,1500,1500,1500"):
    """A record text: players with their ranks and ratings, the rounds in
    `body`, owari in the last node."""
    un = "".join(' n%d="%s"' % (i, urllib.parse.quote(n.encode("utf-8"))) for i, n in enumerate(names))
    body = body[:-2] + ' owari="%s"/>' % owari
    return ('<mjloggm ver="2.3"><SHUFFLE seed="x" ref=""/><GO type="9" lobby="0"/><UN%s dan="%s" '
            'rate="%s" sx="M,M,M,M"/><TAIKYOKU oya="0"/>%s</mjloggm>' % (un, dan, rate, body))


# Seat 0 of A and the owner of B wait on the fourth p-tile (kind 12) with
# 123m456m789m123p; seat 2 of B's second round waits on haku (kind 31).
READY = tiles(range(0, 13), 0)

# A: Alice (seat 0) wins by tsumo on her first draw; east-south, four players.
A = ("2011010100gm-00a9-0000-0000000a&tw=0", record(
    ["Alice", "b", "c", "d"],
    init([READY, tiles(range(13, 26), 0), tiles(range(0, 13), 2), tiles(range(13, 26), 2)]) +
    '<T49/><AGARI ba="0,0" ten="30,3900,0" yaku="0,1,24,2,52,0" who="0" fromWho="0" '
    'sc="250,39,250,-13,250,-13,250,-13"/>',
    "289,48.9,237,-6.3,237,-16.3,237,-26.3"))

# B: Alice (seat 1) wins by ron without drawing, then draws haku, declares
# riichi with it and deals into seat 2's 8000; east only, she ends fourth.
B_HANDS = [tiles(range(13, 25), 0) + [50], READY, tiles(range(0, 12), 1) + [125], tiles(range(13, 26), 1)]
B = ("2011010200gm-0001-0000-0000000b&tw=1", record(
    ["a", "Alice", "c", "d"],
    init(B_HANDS) + '<T120/><D50/><AGARI ba="0,0" ten="30,2000,0" yaku="24,2" who="1" fromWho="0" '
    'sc="250,-20,250,20,250,0,250,0"/>' +
    init(B_HANDS) + '<T120/><D120/><U124/><REACH who="1" step="1"/><E124/><REACH who="1" step="2"/>'
    '<AGARI ba="0,1" ten="40,8000,1" yaku="18,1,52,3" who="2" fromWho="1" sc="230,0,260,-80,250,90,250,0"/>',
    "230,-17.0,190,-31.0,340,54.0,250,-6.0"))

# C: Bob (seat 2): an exhaustive draw ready, an abortive draw, a nagashi
# draw not ready; all end level, so the lower seats place first.
C_HANDS = [tiles(range(0, 13), 0), tiles(range(13, 26), 0), tiles(range(0, 13), 1), tiles(range(13, 26), 1)]
C = ("2011010300gm-0001-0000-0000000c&tw=2", record(
    ["a", "b", "Bob", "d"],
    init(C_HANDS) + '<RYUUKYOKU ba="0,0" sc="250,0,250,0,250,0,250,0" hai0="1,2" hai2="3,4"/>' +
    init(C_HANDS) + '<RYUUKYOKU type="yao9" ba="1,0" sc="250,0,250,0,250,0,250,0" hai2="3,4"/>' +
    init(C_HANDS) + '<RYUUKYOKU type="nm" ba="2,0" sc="250,0,250,0,250,0,250,0" hai0="1,2"/>',
    "250,0.0,250,0.0,250,0.0,250,0.0"))

# D: a three-player game (no fourth hand): Chie (seat 2) pons east, deals in
# 12000 and ends below zero: third of three, not fourth behind the empty seat.
D = ("2011010400gm-0009-0000-0000000d&tw=2", record(
    ["a", "b", "Chie<&>", ""],
    init([READY, tiles(range(14, 27), 2), [109, 110] + tiles(range(13, 23), 1) + [49], []]) +
    '<T120/><D120/><U108/><E108/><N who="2" m="41579"/><F49/>'
    '<AGARI ba="0,0" ten="30,12000,2" yaku="7,1" who="0" fromWho="2" sc="250,120,250,0,250,-120,0,0"/>',
    "370,57.0,250,5.0,-20,-62.0,0,0.0"))


def eve(day, game_type, seat, dan, rate, owari):
    """A game of Eve's (A's rounds) at `seat` with her rank index and rating."""
    names, dans, rates = ["p", "q", "r", "s"], ["3"] * 4, ["1400.00"] * 4
    names[seat], dans[seat], rates[seat] = "Eve", str(dan), rate
    return ("201102%02d00gm-%04x-0000-000000%02d&tw=%d" % (day, game_type, day, seat),
            record(names, A[1][A[1].index("<INIT"):A[1].index(' owari="')] + "/>", owari, ",".join(dans),
                   ",".join(rates)))


# Eve climbs from 1 kyu to 2 dan and drops back, moves from east to
# east-south games and plays one three-player game (D's rounds, seat 2).
EVE = [
    eve(1, 0x0001, 0, 9, "1500.75", "289,48.9,237,-6.3,237,-16.3,237,-26.3"),
    eve(2, 0x0001, 1, 10, "1612.50", "289,48.9,237,-6.3,237,-16.3,237,-26.3"),
    eve(3, 0x0009, 3, 11, "1699.99", "289,48.9,237,-6.3,237,-16.3,237,-26.3"),
    ("2011020400gm-0019-0000-00000004&tw=2", record(["a", "b", "Eve", ""], D[1][D[1].index("<INIT"):D[1].index(' owari="')] + "/>",
                                                    "370,57.0,250,5.0,-20,-62.0,0,0.0", "0,0,11,0", "0,0,1650.00,0")),
    eve(5, 0x0009, 2, 10, "1598.10", "100,-30,300,10,400,30,200,-10"),
]


def record_kind(root, game_type):
    first = root.find("INIT")
    three = game_type & 0x10 or not first.get("hai3")
    return ("3-" if three else "4-") + ("south" if game_type & 0x08 else "east"), bool(three)


def final_place(owari, seat, three):
    """The seat's place and final score in points from an owari text."""
    scores = [float(v) for v in owari.split(",")[0::2]]
    place = 1 + sum(1 for s in range(3 if three else 4)
                    if s != seat and (scores[s] > scores[seat] or (scores[s] == scores[seat] and s < seat)))
    return place, int(scores[seat]) * 100


def histories(paths):
    """Each owner's games from the records' XML, oldest first:
    {name: [(record name, kind, [record name, dan, rate, place, score])]}."""
    out = {}
    for path in sorted(paths, key=os.path.basename):
        name = os.path.basename(path)[:-len(".mjlog")]
        seat = int(name[-1])
        root = ElementTree.fromstring(gzip.open(path).read())
        un = root.find("UN")
        kind, three = record_kind(root, int(name[13:17], 16))
        owari = root.findall("*[@owari]")[-1].get("owari")
        place, score = final_place(owari, seat, three)
        entry = [name, int(un.get("dan").split(",")[seat]), int(float(un.get("rate").split(",")[seat])), place, score]
        out.setdefault(urllib.parse.unquote(un.get("n%d" % seat, "")), []).append((name, kind, entry))
    return out


def counted(paths):
    """Each owner's sums counted straight from the records' XML, without the
    replay: {name: {kind: sums}}, for the columns that need no hand."""
    owners = {}
    for path in paths:
        seat = int(path[-len(".mjlog") - 1])
        root = ElementTree.fromstring(gzip.open(path).read())
        un = root.find("UN")
        name = urllib.parse.unquote(un.get("n%d" % seat, ""))
        kind, three = record_kind(root, int(root.find("GO").get("type")))
        t = owners.setdefault(name, {}).setdefault(kind, dict(
            games=0, places=[0, 0, 0, 0], placeSum=0, scoreSum=0, rounds=0, wins=0, tsumo=0, dealIns=0, riichi=0,
            calls=0, winValue=0, winScore=0, dealInValue=0, dealInScore=0, draws=0, drawReady=0, yaku={}))
        owari = None
        marks = set()  # what the owner did in this round
        for node in root:
            tag, get = node.tag, node.get
            if tag == "INIT":
                t["rounds"] += 1
                marks = set()
            elif tag == "REACH" and int(get("who")) == seat:
                marks.add("riichi")
            elif tag == "N" and int(get("who")) == seat:
                m = int(get("m"))
                # Chi, pon and added kan open the hand; of the rest, set-aside
                # tiles and kans of the seat's own tiles do not.
                if m & 0x1C or (m & 3 and not m & 0x20):
                    marks.add("call")
            elif tag == "AGARI":
                who, from_who = int(get("who")), int(get("fromWho"))
                value = int(get("ten").split(",")[1])
                delta = int(get("sc").split(",")[2 * seat + 1]) * 100
                if who == seat:
                    t["wins"] += 1
                    t["tsumo"] += from_who == seat
                    t["winValue"] += value
                    t["winScore"] += delta
                    pairs = [int(v) for v in get("yaku", "").split(",") if v]
                    ids = [pairs[i] for i in range(0, len(pairs), 2) if pairs[i + 1] > 0]
                    ids += [int(v) for v in get("yakuman", "").split(",") if v]
                    for i in ids:
                        t["yaku"][i] = t["yaku"].get(i, 0) + 1
                elif from_who == seat:
                    t["dealInValue"] += value
                    t["dealInScore"] -= delta
                    marks.add("dealIn")
            elif tag == "RYUUKYOKU" and get("type", "nm") == "nm":
                t["draws"] += 1
                t["drawReady"] += get("hai%d" % seat) is not None
            if tag in ("AGARI", "RYUUKYOKU"):
                owari = get("owari") or owari
                for mark, key in (("riichi", "riichi"), ("call", "calls"), ("dealIn", "dealIns")):
                    if mark in marks and mark + "Counted" not in marks:
                        t[key] += 1
                        marks.add(mark + "Counted")
        place, score = final_place(owari, seat, three)
        t["games"] += 1
        t["places"][place - 1] += 1
        t["placeSum"] += place
        t["scoreSum"] += score
    return owners


def locale(language):
    """The locale variables of a process whose language is `language` only."""
    return {"LANG": language, "LANGUAGE": "", "LC_ALL": "", "LC_MESSAGES": ""}


class Stats(E2E):
    def setUp(self):
        super().setUp()
        self.env.update(locale("C.UTF-8"))  # the texts the tests expect are English

    def generate_owners(self, games, players, seed):
        subprocess.run([os.path.join(analyzer_e2e.BIN, "balvek-recgen"), self.records, "--games", str(games),
                        "--seed", str(seed), "--players", str(players)], check=True, capture_output=True)
        return record_files(self.records)

    def write_records(self, *records):
        folder = os.path.join(self.records, "log", "201101")
        os.makedirs(folder, exist_ok=True)
        for name, text in records:
            with open(os.path.join(folder, name + ".mjlog"), "wb") as f:
                f.write(gzip.compress(text.encode("utf-8")))

    def stats_json(self, script=STATS):
        code, out, err = self.run_script(script, "--json", options=("--quiet",))
        self.assertEqual(code, 0, err)
        return json.loads(out)

    def page(self, timeout=300, options=("--quiet",), code=0, **cfg):
        status, out, err = self.run_script(PAGE, json.dumps(cfg), options=options, timeout=timeout)
        self.assertEqual(status, code, err)
        self.assertNotRegex(err, r"\.js:\d+: ", "a script error")
        return json.loads(out), err

    @staticmethod
    def player(figures, name):
        return next(p for p in figures["players"] if p["name"] == name)

    def test_known_records(self):
        self.write_records(A, B, C, D)
        result = self.stats_json()
        self.assertEqual(result["records"], {"total": 4, "cached": 0, "replayed": 4, "refused": [], "unread": 0})
        figures = result["figures"]
        self.assertEqual([p["name"] for p in figures["players"]], ["Alice", "Bob", "Chie<&>"])
        alice, bob, chie = (self.player(figures, n) for n in ("Alice", "Bob", "Chie<&>"))
        cases = [
            (alice["all"], dict(games=2, places=[1, 0, 0, 1], placement=2.5, score=23950, rounds=3, wins=2, tsumo=1,
                                dealIns=1, riichi=1, calls=0, tsumoShare=0.5, winValue=2950, winScore=2950,
                                dealInValue=8000, dealInScore=8000, draws=0, drawReadyRate=None, readyRounds=2,
                                readyTurn=1)),
            (alice["kinds"]["4-south"], dict(games=1, places=[1, 0, 0, 0], score=28900, rounds=1, wins=1, tsumo=1,
                                             winValue=3900, dealIns=0, dealInValue=None)),
            (alice["kinds"]["4-east"], dict(games=1, places=[0, 0, 0, 1], score=19000, rounds=2, wins=1, tsumo=0,
                                            tsumoShare=0, riichi=1, dealIns=1, winValue=2000)),
            (bob["all"], dict(games=1, places=[0, 0, 1, 0], rounds=3, wins=0, winRate=0, tsumoShare=None, draws=2,
                              drawReady=1, drawReadyRate=0.5, readyRounds=0, readyTurn=None)),
            (chie["all"], dict(games=1, places=[0, 0, 1, 0], score=-2000, rounds=1, calls=1, callRate=1, dealIns=1,
                               dealInValue=12000, dealInScore=12000, riichi=0)),
        ]
        for totals, expected in cases:
            for key, value in expected.items():
                self.assertEqual(totals[key], value, key)
        self.assertAlmostEqual(alice["all"]["winRate"], 2 / 3)
        self.assertEqual(list(alice["kinds"]), ["4-east", "4-south"])
        self.assertEqual(list(chie["kinds"]), ["3-south"])
        self.assertEqual(bob["kinds"]["4-east"]["games"], 1)
        self.assertEqual([(y["name"], y["hands"]) for y in alice["all"]["yaku"]], [("Ittsuu", 2), ("Menzen tsumo", 1)],
                         "the dora entry without han is no yaku")
        self.assertEqual(alice["all"]["ready"][1], 2)
        self.assertEqual(alice["trend"]["placement"], [1, 2.5])
        self.assertEqual(alice["trend"]["dealInRate"], [0, 1 / 3])

    def test_figures_agree_with_a_count_of_the_records(self):
        paths = self.generate(300, seed=35)
        figures = self.stats_json()["figures"]
        owners = counted(paths)
        self.assertEqual(sorted(p["name"] for p in figures["players"]), sorted(owners))
        self.maxDiff = None
        ratio = lambda n, d: n / d if d else None  # noqa: E731
        for player in figures["players"]:
            for kind, sums in owners[player["name"]].items():
                shown = player["kinds"][kind]
                expected = {key: sums[key] for key in ("games", "places", "rounds", "wins", "tsumo", "dealIns",
                                                       "riichi", "calls", "draws", "drawReady")}
                expected.update(
                    placement=ratio(sums["placeSum"], sums["games"]), score=ratio(sums["scoreSum"], sums["games"]),
                    winValue=ratio(sums["winValue"], sums["wins"]), winScore=ratio(sums["winScore"], sums["wins"]),
                    dealInValue=ratio(sums["dealInValue"], sums["dealIns"]),
                    dealInScore=ratio(sums["dealInScore"], sums["dealIns"]),
                    yaku={str(i): n for i, n in sums["yaku"].items()})
                got = {key: shown[key] for key in expected if key != "yaku"}
                got["yaku"] = {str(y["id"]): y["hands"] for y in shown["yaku"]}
                self.assertEqual(got, expected, "%s, %s" % (player["name"], kind))
            self.assertEqual(set(player["kinds"]), set(owners[player["name"]]))

    def test_history_against_a_count_of_the_records(self):
        paths = self.generate_owners(200, 6, seed=43)
        self.write_records(*EVE)
        paths += [os.path.join(self.records, "log", "201101", name + ".mjlog") for name, _ in EVE]
        games = histories(paths)
        for run in ("replayed", "cached"):
            figures = self.stats_json()["figures"]
            self.assertEqual(sorted(p["name"] for p in figures["players"]), sorted(games))
            for player in figures["players"]:
                mine = games[player["name"]]
                self.assertEqual(player["history"], [entry for _, _, entry in mine], (run, player["name"]))
                for kind, totals in player["kinds"].items():
                    self.assertEqual(totals["history"], [entry for _, k, entry in mine if k == kind],
                                     (run, player["name"], kind))
        eve = self.player(figures, "Eve")
        self.assertEqual([(e[1], e[2]) for e in eve["history"]],
                         [(9, 1500), (10, 1612), (11, 1699), (11, 1650), (10, 1598)], "ratings truncated")
        self.assertEqual(list(eve["kinds"]), ["4-east", "4-south", "3-south"])
        self.assertEqual(eve["kinds"]["3-south"]["history"], [["2011020400gm-0019-0000-00000004&tw=2", 11, 1650, 3,
                                                               -2000]])

    def test_a_range_shows_the_figures_of_its_games(self):
        paths = self.generate_owners(600, 5, seed=47)
        games = histories(paths)
        player = max(sorted(games), key=lambda name: len(games[name]))
        mine = [name for name, _, _ in games[player]]
        days = sorted({os.path.basename(p)[:8] for p in paths})
        self.assertGreater(len(mine), 100)
        self.assertGreater(len(days), 3)
        day = lambda d: "%s-%s-%s" % (d[0:4], d[4:6], d[6:8])  # noqa: E731
        cases = [
            ({"last": 50}, lambda name: name >= mine[-50]),
            ({"last": 100}, lambda name: name >= mine[-100]),
            ({"last": 1000}, lambda name: True),
            ({"from": day(days[1]), "to": day(days[-2])}, lambda name: days[1] <= name[:8] <= days[-2]),
            ({"from": day(days[-2]), "to": ""}, lambda name: name[:8] >= days[-2]),
            ({"from": "", "to": day(days[0])}, lambda name: name[:8] <= days[0]),
        ]
        for n, (range_, keep) in enumerate(cases):
            chosen = [p for p in paths if keep(os.path.basename(p))]
            self.assertLess(0, len(chosen), range_)
            # The same games in a folder of their own, through stats.js.
            folder = os.path.join(self.tmp, "range%d" % n)
            for path in chosen:
                os.makedirs(os.path.join(folder, "log", "x"), exist_ok=True)
                shutil.copy(path, os.path.join(folder, "log", "x"))
            done = subprocess.run([os.path.join(analyzer_e2e.BIN, "balvek-script"), "--quiet", "--record-folder",
                                   folder, STATS, "--json"], capture_output=True, timeout=300,
                                  env=dict(self.env, XDG_DATA_HOME=os.path.join(folder, "data")))
            self.assertEqual(done.returncode, 0, done.stderr)
            expected = json.loads(done.stdout)["figures"]
            self.assertEqual(expected["records"], len(chosen))
            shown, err = self.page(choose=player, range=range_)
            self.assertEqual(shown["figures"], expected, range_)

    def test_cache_then_a_new_version_replays_once(self):
        self.write_records(A, B, C, D)
        first = self.stats_json()
        again = self.stats_json()
        self.assertEqual(again["records"], {"total": 4, "cached": 4, "replayed": 0, "refused": [], "unread": 0})
        self.assertEqual(again["figures"], first["figures"])
        # The same scripts with another module version beside them.
        copy = os.path.join(self.tmp, "copy")
        shutil.copytree(os.path.join(ROOT, "pages"), os.path.join(copy, "pages"))
        shutil.copytree(os.path.dirname(STATS), os.path.join(copy, "scripts"))
        module = os.path.join(copy, "pages", "stats", "statistics.js")
        text = open(module, encoding="utf-8").read()
        changed = re.sub(r'var VERSION = "([^"]*)";', r'var VERSION = "\1-next";', text, count=1)
        self.assertNotEqual(changed, text)
        open(module, "w", encoding="utf-8").write(changed)
        script = os.path.join(copy, "scripts", "stats.js")
        newer = self.stats_json(script)
        self.assertEqual(newer["records"], {"total": 4, "cached": 0, "replayed": 4, "refused": [], "unread": 0})
        self.assertEqual(newer["figures"]["players"], first["figures"]["players"])
        self.assertEqual(self.stats_json(script)["records"]["cached"], 4)

    def test_page_logic_gives_the_same_figures(self):
        self.generate(150, seed=31)
        headless = self.stats_json()["figures"]
        self.assertEqual(headless["records"], 150)
        shutil.rmtree(self.env["XDG_DATA_HOME"])  # the page replays too
        result, err = self.page()
        self.assertEqual(result["figures"], headless)
        self.assertEqual(result["statuses"][-1], "Done: 150 records (0 from the cache, 150 analysed).")
        self.assertEqual(result["errors"], [])
        self.assertEqual(result["running"], [True, False])
        self.assertEqual(result["lastProgress"], [150, 150])
        # Drawn per refresh, not per record.
        self.assertLessEqual(result["shows"], 2 + result["ms"] / 300)
        self.assertEqual(result["kinds"], sorted({k for p in headless["players"] for k in p["kinds"]},
                                                 key=["4-east", "4-south", "3-east", "3-south"].index))
        cached, err = self.page()
        self.assertEqual(cached["figures"], headless)
        self.assertEqual(cached["statuses"][-1], "Done: 150 records (150 from the cache, 0 analysed).")
        one = next(p for p in headless["players"] if "4-south" in p["kinds"])
        filtered, err = self.page(filter={"search": one["name"].upper(), "kind": "4-south"})
        shown = [p["name"] for p in filtered["figures"]["players"]]
        self.assertIn(one["name"], shown)
        self.assertTrue(all(one["name"].lower() in name.lower() for name in shown), shown)
        mine = self.player(filtered["figures"], one["name"])
        kind = dict(one["kinds"]["4-south"])
        self.assertEqual(mine["history"], kind.pop("history"), "a player's history of a kind is the kind's")
        self.assertEqual(mine["all"], kind)
        self.assertEqual(list(mine["kinds"]), ["4-south"])

    def test_page_states(self):
        # No log folder: the analyzer refuses the record folder, and the run's
        # error is the runner's exit status.
        unusable, err = self.page(options=(), code=1)
        self.assertIn("牌譜保存フォルダが利用できません", err)
        self.assertEqual(unusable["errors"], ["The analysis ended without finishing: see the message shown. "
                                              "The figures show the 0 records analysed."])
        self.assertEqual(unusable["running"], [True, False])
        os.makedirs(os.path.join(self.records, "log"))
        empty, err = self.page()
        self.assertEqual(empty["statuses"][-1], "No records in the record folder.")
        self.assertEqual(empty["errors"], [])
        self.assertEqual(empty["figures"]["players"], [])

        self.write_records(A, B, C)
        refused = ("2011010500gm-0001-0000-0000000e&tw=0", A[1].replace('seed="0,0,0,0,0,100"', 'seed="1,2"'))
        later = ("2011010600gm-00a9-0000-0000000f&tw=0", A[1])
        self.write_records(refused, later)
        result, err = self.page(options=())
        # A record the replay refuses ends only itself: the one after it is
        # still analysed.
        self.assertIn("INVALID INIT seed=2", err)
        self.assertIn("ERROR(3) hr=80004005 " + refused[0], err)
        self.assertEqual(result["errors"], ["Done: 4 records (0 from the cache, 4 analysed). The record %s could "
                                            "not be read and is left out." % refused[0]])
        self.assertEqual(result["figures"]["records"], 4)
        self.assertEqual(result["running"], [True, False])

        # A cut file is passed over before any replay: counted, not named.
        cut = os.path.join(self.records, "log", "201101", "2011010700gm-0001-0000-00000010&tw=0.mjlog")
        with open(cut, "wb") as f:
            f.write(gzip.compress(A[1].encode("utf-8"))[:200])
        result, err = self.page(options=())
        self.assertEqual(result["errors"], ["Done: 4 records (4 from the cache, 0 analysed). 2 records could not be "
                                            "read and are left out, among them %s." % refused[0]])
        self.assertEqual(self.stats_json()["records"], {"total": 4, "cached": 4, "replayed": 0,
                                                        "refused": [refused[0]], "unread": 1})

    def test_stop_mid_run(self):
        self.generate(1000, seed=33)
        result, err = self.page(stopAfter=1)
        self.assertEqual(result["errors"], [])
        self.assertRegex(result["statuses"][-1], r"^Stopped: \d+ records \(0 from the cache, \d+ analysed\)\.$")
        done = result["counts"]["replayed"]
        self.assertGreater(done, 0)
        self.assertLess(done, 1000)
        self.assertEqual(result["figures"]["records"], done)

    def test_export_through_the_save_dialog(self):
        self.write_records(A, B, C, D)
        target = os.path.join(self.tmp, "report.csv")
        result, err = self.page(save="csv", options=("--quiet", "--save-as", target))
        self.assertTrue(result["saved"])
        with open(target, encoding="utf-8", newline="") as f:
            lines = f.read().split("\r\n")
        self.assertTrue(lines[0].startswith("player,game kind,games,rounds,avg placement,1st,2nd,3rd,4th,"))
        self.assertIn("Alice,all,2,3,2.50,1,0,0,1,23950,66.7,50.0,33.3,33.3,0.0,2950,2950,8000,8000,,1.00", lines)
        self.assertIn('Chie<&>,"3 players, east-south",1,1,3.00,0,0,1,0,-2000,0.0,,100.0,0.0,100.0,,,12000,12000,,', lines)
        self.assertEqual(len(lines), 1 + 7 + 1, "the header, a row per player and kind, the last line end")

        target = os.path.join(self.tmp, "report.html")
        result, err = self.page(save="html", filter={"search": "chie<"}, options=("--quiet", "--save-as", target))
        with open(target, encoding="utf-8") as f:
            html = f.read()
        self.assertIn("<p>all game kinds, players whose name has “chie&lt;”, 1 records</p>", html)
        self.assertIn("<h2>Chie&lt;&amp;&gt;</h2>", html)
        self.assertNotIn("Alice", html)

        result, err = self.page(save="csv")  # no --save-as: the dialog is cancelled
        self.assertFalse(result["saved"])

        # Under a Japanese locale the same report speaks Japanese.
        self.env.update(locale("ja_JP.UTF-8"))
        target = os.path.join(self.tmp, "report-ja.csv")
        result, err = self.page(save="csv", options=("--quiet", "--save-as", target))
        with open(target, encoding="utf-8", newline="") as f:
            lines = f.read().split("\r\n")
        self.assertTrue(lines[0].startswith("プレイヤー,対戦種別,対戦数,局数,平均順位,1位,"), lines[0])
        self.assertIn("Alice,全体,2,3,2.50,1,0,0,1,23950,66.7,50.0,33.3,33.3,0.0,2950,2950,8000,8000,,1.00", lines)
        self.assertIn("Chie<&>,三人打ち東南戦,1,1,3.00,0,0,1,0,-2000,0.0,,100.0,0.0,100.0,,,12000,12000,,", lines)

    def test_json_is_the_same_in_every_language_but_the_yaku_names(self):
        self.write_records(A, B, C, D)
        english = self.stats_json()
        self.env.update(locale("ja_JP.UTF-8"))
        japanese = self.stats_json()
        self.assertEqual([(y["id"], y["name"]) for y in self.player(japanese["figures"], "Alice")["all"]["yaku"]],
                         [(24, "一気通貫"), (0, "門前清自摸和")])
        for player in english["figures"]["players"] + japanese["figures"]["players"]:
            for totals in [player["all"]] + list(player["kinds"].values()):
                for y in totals["yaku"]:
                    del y["name"]
        self.assertEqual(japanese["figures"], english["figures"])
        # The plain table follows the language too.
        code, out, err = self.run_script(STATS, options=("--quiet",))
        self.assertEqual(out.splitlines()[0].split()[:3], ["プレイヤー", "対戦数", "局数"])
        self.assertEqual(out.splitlines()[-1], "牌譜：4件（キャッシュから4件、解析0件）")

    def test_table_sort_filters_and_a_chart_player_that_stays(self):
        paths = self.generate_owners(400, 60, seed=41)
        owners = {}
        for path in paths:
            name = urllib.parse.unquote(ElementTree.fromstring(gzip.open(path).read()).find("UN")
                                        .get("n%s" % path[-len(".mjlog") - 1]))
            owners[name] = owners.get(name, 0) + 1
        self.assertGreater(len(owners), 40, "many distinct owners")
        top = max(sorted(owners), key=lambda name: owners[name])
        self.assertGreater(owners[top], 3 * 400 // len(owners), "a few owners have many records")

        first, err = self.page()
        headless = {p["name"]: p["all"] for p in first["figures"]["players"]}
        # The charts showed one player during the run, and the owner with
        # the most games at its end.
        self.assertLessEqual(len(first["charted"]), 2, first["charted"])
        self.assertEqual(first["charted"][-1], top)
        cached, err = self.page()
        self.assertEqual(cached["charted"], [top], "from the cache the first drawing has every record")
        self.assertEqual(first["table"]["names"][0], top, "most games first")
        self.assertEqual(first["table"]["players"], len(owners))

        cases = [
            ({"sort": ["winRate"]}, lambda p: -p["winRate"], None),
            ({"sort": ["winRate", "winRate"]}, lambda p: p["winRate"], None),
            ({"sort": ["player"]}, None, None),
            ({"sort": ["placement"], "filter": {"minGames": 5}}, lambda p: -p["placement"],
             lambda name, p: p["games"] >= 5),
            ({"filter": {"search": "雀"}}, lambda p: -p["games"], lambda name, p: "雀" in name),
        ]
        for cfg, key, keep in cases:
            result, err = self.page(**cfg)
            names = result["table"]["names"]
            expected = [n for n in headless if keep is None or keep(n, headless[n])]
            self.assertEqual(sorted(names), sorted(expected), cfg)
            self.assertEqual(result["table"]["players"], len(owners), "every player is counted")
            if key is None:
                self.assertEqual(names, sorted(names), cfg)
            else:
                values = [key(headless[n]) for n in names if key(headless[n]) is not None]
                self.assertEqual(values, sorted(values), cfg)
            self.assertEqual(result["charted"], [top], "a sort or a filter keeps the chart player")
        chosen, err = self.page(choose=first["table"]["names"][-1])
        self.assertEqual(chosen["charted"], [top, first["table"]["names"][-1]])


if __name__ == "__main__":
    analyzer_e2e.BIN = os.path.abspath(sys.argv[1])
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:], verbosity=2)
