// window.external.mjCalcAgari end to end: a win, the waits of a ready hand,
// hands that are no win, and the texts it refuses.
// expect-stdout: ^ok\n$
var failures = 0;
function check(ok, what) { if (!ok) { print("FAIL " + what); ++failures; } }
function status(f) { try { f(); return "ok"; } catch (e) { return (e.number >>> 0).toString(16); } }
var x = window.external;
function calc(text) { return JSON.parse(x.mjCalcAgari(text)); }
function same(a, b) { return JSON.stringify(a) === JSON.stringify(b); }

// A real win as the service scored it: riichi, ippatsu, a robbed kan, pinfu
// and two red fives; 30 fu 6 han, a haneman of 12000 plus one riichi stick.
var base = "hai=8,15,16,24,29,33,44,50,52,60,62,92,96,103 who=0 oya=1 dora=1 ura=69 kyotaku=1";
var win = calc(base + " machi=103 from=3 flags=riichi,ippatsu,chankan");
check(win.agari === true, "win: agari");
check(same(win.yaku, [[1, 1], [2, 1], [3, 1], [7, 1], [54, 2]]), "win: yaku (ura of 0 han left out) " + JSON.stringify(win.yaku));
check(same(win.yakuman, []), "win: yakuman");
check(win.fu === 30 && win.han === 6 && win.points === 12000 && win.limit === 2, "win: fu, han, points, limit");
check(same(win.sc, [13000, 0, 0, -12000]), "win: sc " + JSON.stringify(win.sc));
check(same(win.fuParts, [["base", 20], ["menzenRon", 10]]), "win: fu parts " + JSON.stringify(win.fuParts));
// The same tiles in any field order, drawn: menzen tsumo instead of the
// robbed kan, pinfu's 20 fu.
var drawn = calc("flags=riichi from=0 machi=103 " + base);
check(drawn.fu === 20 && same(drawn.yaku.map(function (y) { return y[0]; }), [1, 0, 7, 54]), "drawn: " + JSON.stringify(drawn));
check(drawn.sc[0] === drawn.points + 1000 && drawn.sc[1] + drawn.sc[2] + drawn.sc[3] === -drawn.points, "drawn: payments");

// The waits of the hand less its winning tile: the 4 and the 7 of bamboo.
var ready = calc("hai=8,15,16,24,29,33,44,50,52,60,62,92,96 who=0 oya=1 flags=riichi");
check(ready.syanten === 0 && same(ready.waits.map(function (w) { return w.kind; }), [22, 25]), "waits: " + JSON.stringify(ready));
check(ready.waits.every(function (w) { return w.ron.agari && w.tsumo.agari && w.tsumo.sc[0] > 0 && w.ron.sc[1] < 0; }),
      "waits: ron from the next seat, tsumo from all");
var far = calc("hai=0,4,8,40,44,48,80,84,88,108,112,116,124 who=0 oya=0");
check(far.syanten > 0 && same(far.waits, []), "not ready: no waits " + JSON.stringify(far));

// A complete hand without yaku, and tiles that complete nothing.
var noYaku = calc("hai=4,8,12,36,40,44,72,76,80,92,93 m=42015 machi=93 who=1 from=2 oya=0");
check(noYaku.agari === true && noYaku.han === 0 && same(noYaku.yaku, []) && same(noYaku.sc, [0, 0, 0, 0]), "no yaku: " + JSON.stringify(noYaku));
check(same(calc("hai=0,4,8,36,40,44,72,76,80,92,96,100,124,128 machi=128 who=1 from=2 oya=0"), {agari: false}), "no complete hand");

// Empty lists are no melds, no dora, no flags.
var noDora = base.replace(" dora=1", "");
check(same(calc(noDora + " machi=103 from=3 m= dora= flags="), calc(noDora + " machi=103 from=3")), "empty lists");

// Texts that are no hand.
var bad = [
  "",
  "hai=0,4,8 who=0",                                   // no dealer
  base + " machi=103",                                 // machi without from
  base + " from=3",                                    // from without machi
  base + " machi=103 from=3 who=1",                    // a field twice
  base + " machi=103 from=3 wind=1",                   // an unknown field
  base + " machi=103 from=3 flags=riichi,sometimes",   // an unknown flag
  base + " machi=103 from=3 honba=-1",                 // not a number
  base + " machi=103 from=3 honba=1.5",
  base + " machi=103 from=3 dora=136",                 // no tile
  noDora + " machi=103 from=3 dora=1,2,3,4,5,6",       // six indicators
  base + " machi=102 from=3",                          // machi not in hai
  base + " machi=103 from=4",                          // no seat
  base + " machi=103 from=3 type=16 pao=3",            // no fourth seat with three players
  base + " machi=103 from=3 bakaze=4",
  base + " machi=103 from=3 pao=0",                    // the winner responsible for its own win
  base + " machi=103 from=3  honba=1",                 // two spaces
  "hai=8,8,15,16,24,29,33,44,50,52,60,62,92,96 machi=96 from=3 who=0 oya=1",  // a tile twice
  "hai=8,15,16,24,29,33,44,50,52,60,62,92,96,103 m=42015 machi=103 from=3 who=0 oya=1",  // 17 tiles
  "hai=8,15,16,24,29,33,44,50,52,60,62 m=64517 machi=62 from=3 who=0 oya=1",  // no meld of that code
  "hai=8,15,16,24,29,33,44,50,52,60,62 m=64512 machi=62 from=3 who=0 oya=1",  // a closed kan of ids 252..255
  "hai=8,15,16,24,29,33,44,50,52,60,62,92,96,103 m=288 machi=103 from=3 who=0 oya=1 type=16",  // a 1m extracted
  "hai=8,15,16,24,29,33,44,50,52,60,62,92,96 machi=96 from=3 who=0 oya=1",  // 13 tiles to a win
  "hai=8,15,16,24,29,33,44,50,52,60,62,92,96,103 who=0 oya=1",  // 14 tiles to the waits question
  "hai=８ who=0 oya=1",
];
for (var i = 0; i < bad.length; ++i) {
  check(status(function () { x.mjCalcAgari(bad[i]); }) === "80070057", "text " + i + " '" + bad[i] + "'");
}
check(status(function () { x.mjCalcAgari(); }) === "80070057", "no argument");
check(status(function () { x.mjCalcAgari(5); }) === "80070057", "a number");
check(status(function () { x.mjCalcAgari("hai=0 who=0 oya=0", "x"); }) === "80070057", "two arguments");

print(failures ? failures + " failures" : "ok");
exit(failures ? 1 : 0);
