// The discard review computed plainly, as its definition reads, for the
// end-to-end tests of pages/common/review.js: one mjCalcSyanten34 call per
// discard and per added kind, the seen tiles kept in a set of ids.
//
// scriptArgs[0] "hands": scriptArgs[1] is a JSON list of cases {hand: ids,
//   seen: ids, three}; prints, for each, the plain result and the module's.
// scriptArgs[0] "records": replays the record folder and prints
//   {"records": [...]} in the form of scripts/review.js --json.
// scriptArgs[0] "faults": prints what mjCalcUkeire answers to arguments it
//   must refuse (the status as hex), and to two hands at once.
load("../../../pages/common/table.js");
load("../../../pages/common/review.js");

var external = window.external;

function plain(hand, seenIds, three) {
  var counts = [], t, k;
  for (t = 0; t < 34; ++t) counts.push(0);
  hand.forEach(function (id) { counts[id >> 2] += 1; });
  var visible = {};
  hand.concat(seenIds).forEach(function (id) { visible[id] = true; });
  function seen(kind) {
    if (three && kind >= 1 && kind <= 7) return 4;
    var n = 0;
    for (var c = 0; c < 4; ++c) if (visible[kind * 4 + c]) ++n;
    return n;
  }
  var candidates = [];
  for (k = 0; k < 34; ++k) {
    if (!counts[k]) continue;
    var rest = counts.slice();
    rest[k] -= 1;
    var s = external.mjCalcSyanten34(rest);
    var a = 0;
    for (t = 0; t < 34; ++t) {
      rest[t] += 1;
      if (external.mjCalcSyanten34(rest) < s) a += Math.max(0, 4 - seen(t));
      rest[t] -= 1;
    }
    candidates.push({ kind: k, shanten: s, acceptance: a });
  }
  var bs = Math.min.apply(null, candidates.map(function (c) { return c.shanten; }));
  var ba = Math.max.apply(null, candidates.filter(function (c) { return c.shanten === bs; })
                                          .map(function (c) { return c.acceptance; }));
  return { candidates: candidates, bestShanten: bs, bestAcceptance: ba,
           best: candidates.filter(function (c) { return c.shanten === bs && c.acceptance === ba; })
                           .map(function (c) { return c.kind; }) };
}

function module(hand, seenIds, three) {
  var flags = new Uint8Array(136), kinds = new Uint8Array(34);
  seenIds.forEach(function (id) {
    if (!flags[id]) { flags[id] = 1; kinds[id >> 2] += 1; }
  });
  var d = BalvekReview.decide(external, hand, flags, kinds, three);
  return { candidates: BalvekReview.candidates(d), bestShanten: d.bestShanten, bestAcceptance: d.bestAcceptance,
           best: d.best };
}

function status(call) {
  try {
    return String(call());
  } catch (e) {
    return (e.number >>> 0).toString(16);
  }
}

if (scriptArgs[0] === "faults") {
  var seven = "1111111000000000000000000000000000", none = "0000000000000000000000000000000000";
  var ready = "1111111111111100000000000000000000", four = "0000000000000000000000000000000004";
  print(JSON.stringify({
    none: status(function () { return external.mjCalcUkeire(); }),
    one: status(function () { return external.mjCalcUkeire(seven); }),
    number: status(function () { return external.mjCalcUkeire(seven, 5); }),
    short: status(function () { return external.mjCalcUkeire(seven.slice(1), none.slice(1)); }),
    uneven: status(function () { return external.mjCalcUkeire(seven + seven, none); }),
    five: status(function () { return external.mjCalcUkeire(seven.replace(/^1/, "5"), none); }),
    letter: status(function () { return external.mjCalcUkeire(seven, none.replace(/^0/, "x")); }),
    empty: status(function () { return external.mjCalcUkeire("", ""); }),
    kindsShort: status(function () { return external.mjCalcUkeire(seven + seven, none + none, "0"); }),
    kindPast: status(function () { return external.mjCalcUkeire(seven, none, String.fromCharCode(48 + 34)); }),
    kindNumber: status(function () { return external.mjCalcUkeire(seven, none, 0); }),
    // A hand with kinds of two shanten numbers, whole and with the best and a kind discarded.
    whole: external.mjCalcUkeire("1111111111111100000000000000000000", none),
    best: external.mjCalcUkeire("1111111111111100000000000000000000", none, "3"),
    two: BalvekReview.candidates(BalvekReview.decide(external, [0, 4, 8, 12, 16, 20, 24, 28, 32, 36, 40, 44, 48, 100],
                                                     new Uint8Array(136), new Uint8Array(34), false)).length,
    text: external.mjCalcUkeire(ready + "2000000000000000000000000000000000", four + four).length
  }));
} else if (scriptArgs[0] === "hands") {
  print(JSON.stringify(JSON.parse(scriptArgs[1]).map(function (c) {
    return { plain: plain(c.hand, c.seen, c.three), module: module(c.hand, c.seen, c.three) };
  })));
} else {
  var analyzer = external.mjCommand("CREATEINSTANCE::LOGANA1.0");
  var records = [], rec = null, players, seenIds, round, turn, reach, three;
  analyzer.analyze({
    Array: Array,
    OnEnumLog: function () { return true; },
    OnLogBegin: function (info, ps) {
      rec = { name: String(info.filetw), owner: info.tw, decisions: [] };
      players = ps;
      three = (info.wGameType & 0x10) !== 0;
      round = -1;
    },
    OnSceneBegin: function (s0, s1, s2, s3, s4, dora) {
      round += 1;
      turn = 0;
      reach = 0;
      seenIds = [];
      for (var i = 0; i < dora.length; ++i) seenIds.push(dora[i]);
    },
    OnDora: function (tile) { seenIds.push(tile); },
    OnReach: function (who) { if (who === rec.owner && reach === 0) reach = 1; },
    OnNaki: function (who, m, type, from, t0, t1, t2, t3) {
      [t0, t1, t2, t3].forEach(function (t) { if (t !== 255) seenIds.push(t); });
    },
    OnDahai: function (who, tile) {
      if (who === rec.owner) {
        if (reach !== 2) {
          var hand = Array.prototype.slice.call(players[who].tehai.toArray()).concat([tile]);
          var d = plain(hand, seenIds, three);
          var chosen = d.candidates.filter(function (c) { return c.kind === tile >> 2; })[0];
          rec.decisions.push({ round: round, turn: turn, discard: tile >> 2, shanten: chosen.shanten,
                               acceptance: chosen.acceptance, bestShanten: d.bestShanten,
                               bestAcceptance: d.bestAcceptance, best: d.best });
          if (reach === 1) reach = 2;
        }
        turn += 1;
      }
      seenIds.push(tile);
    },
    OnLogEnd: function () { records.push(rec); },
    OnAnalyzeEnd: function () {
      records.sort(function (a, b) { return a.name < b.name ? -1 : a.name > b.name ? 1 : 0; });
      print(JSON.stringify({ records: records }));
    }
  });
}
