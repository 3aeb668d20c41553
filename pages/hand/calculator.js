// The hand calculator's logic, apart from the document: from the settings
// the player chose (the hand in the short form of handtext.js, the winds,
// the dora and ura indicators, the situation) it works out what the view
// shows: the shanten number; for a hand of 3n+2 tiles each discard's
// shanten number and acceptance (as the discard review counts them) and,
// for a discard that leaves the hand ready, its waits with what each pays;
// for a ready hand of 3n+1 tiles its waits; for a complete hand the win on
// the chosen tile, claimed and drawn. Shared by the page (view.js) and
// scripts/hand.js. Needs handtext.js, review.js and agari.js.
var BalvekCalculator = (function () {
  "use strict";

  var WHO = 0;  // the player sits at seat 0; the dealer follows from the seat wind

  var DEFAULTS = { hand: "", dora: "", ura: "", round: 0, seat: 0, riichi: 0, ippatsu: false, last: false,
                   rinshan: false, chankan: false, first: false, honba: 0, sticks: 0, three: false, red: true,
                   win: -1 };
  var FLAGS = ["ippatsu", "last", "rinshan", "chankan", "first", "three", "red"];
  var NUMBERS = { round: [0, 3], seat: [0, 3], riichi: [0, 2], honba: [0, 99], sticks: [0, 99], win: [-1, 33] };

  function settings(given) {
    var s = {};
    Object.keys(DEFAULTS).forEach(function (k) { s[k] = given && given[k] !== undefined ? given[k] : DEFAULTS[k]; });
    Object.keys(NUMBERS).forEach(function (k) {
      var n = parseInt(s[k], 10), range = NUMBERS[k];
      s[k] = isNaN(n) ? DEFAULTS[k] : Math.max(range[0], Math.min(range[1], n));
    });
    FLAGS.forEach(function (k) { s[k] = s[k] === true || s[k] === "1" || s[k] === 1; });
    ["hand", "dora", "ura"].forEach(function (k) { s[k] = String(s[k]); });
    if (s.three && s.seat > 2) s.seat = 2;
    return s;
  }

  // Settings from an address's query ("?hand=...&dora=...&riichi=1"), and back.
  function fromQuery(search) {
    var given = {};
    String(search || "").replace(/^\?/, "").split("&").forEach(function (pair) {
      if (!pair) return;
      var at = pair.indexOf("="), key = at < 0 ? pair : pair.slice(0, at);
      var value = at < 0 ? "" : pair.slice(at + 1).replace(/\+/g, " ");
      try {
        value = decodeURIComponent(value);
      } catch (e) {
        return;
      }
      if (key in DEFAULTS) given[key] = value;
    });
    return settings(given);
  }

  function toQuery(s) {
    s = settings(s);
    var parts = [];
    Object.keys(DEFAULTS).forEach(function (k) {
      var v = s[k];
      if (v === DEFAULTS[k]) return;
      parts.push(k + "=" + encodeURIComponent(typeof v === "boolean" ? (v ? "1" : "0") : String(v)));
    });
    return parts.length ? "?" + parts.join("&") : "";
  }

  function gameTypeOf(s) { return (s.three ? 0x10 : 0) | (s.red ? 0 : 0x02); }
  function seatsOf(s) { return s.three ? 3 : 4; }
  function dealerOf(s) { return (seatsOf(s) - s.seat) % seatsOf(s); }

  // The question for the scorer: the hand as parsed, the settings' table.
  function question(s, hand, dora, ura, extra) {
    var q = { hai: hand.closed.slice(), m: hand.melds.map(function (m) { return m.m; }), who: WHO, oya: dealerOf(s),
              bakaze: s.round, dora: dora, type: gameTypeOf(s), honba: s.honba, kyotaku: s.sticks, flags: [] };
    if (s.riichi) {
      q.flags.push(s.riichi === 2 ? "double" : "riichi");
      if (ura.length) q.ura = ura;
    }
    for (var k in extra) q[k] = extra[k];
    return q;
  }

  // The win on `machi` (one of the closed tiles), claimed from the next seat and drawn.
  function win(external, s, hand, dora, ura, machi) {
    function flags(q, tsumo) {
      if (s.riichi && s.ippatsu) q.flags.push("ippatsu");
      if (s.last) q.flags.push(tsumo ? "haitei" : "houtei");
      if (tsumo && s.rinshan) q.flags.push("rinshan");
      if (!tsumo && s.chankan) q.flags.push("chankan");
      if (tsumo && s.first) q.flags.push("first");
      return q;
    }
    var from = (WHO + 1) % seatsOf(s);
    return {
      machi: machi,
      ron: BalvekAgari.ask(external, flags(question(s, hand, dora, ura, { machi: machi, from: from }), false)),
      tsumo: BalvekAgari.ask(external, flags(question(s, hand, dora, ura, { machi: machi, from: WHO }), true))
    };
  }

  // What each seat pays a win claimed from the next seat or drawn.
  function payments(answer, s, tsumo) {
    return BalvekAgari.payments(answer, WHO, tsumo ? WHO : (WHO + 1) % seatsOf(s), dealerOf(s), seatsOf(s));
  }

  function waitsOf(external, s, closed, hand, dora, ura) {
    var a = BalvekAgari.ask(external, question(s, { closed: closed, melds: hand.melds }, dora, ura, {}));
    return { syanten: a.syanten, waits: a.waits || [] };
  }

  // Everything the view shows for the settings `given`.
  function analyze(external, given) {
    var s = settings(given);
    var out = { settings: s, error: null, closed: [], melds: [], gameType: gameTypeOf(s), syanten: null,
                discards: null, waits: null, win: null, wins: [], dora: [], ura: [] };
    var hand = BalvekHandText.parse(s.hand, s.three, s.red);
    var dora = hand.error ? null : BalvekHandText.tiles(s.dora, s.three, hand.allocator);
    var ura = dora && !dora.error ? BalvekHandText.tiles(s.ura, s.three, hand.allocator) : null;
    out.error = hand.error || dora.error || ura.error;
    if (out.error) return out;
    out.closed = hand.closed;
    out.melds = hand.melds;
    out.dora = dora.tiles;
    out.ura = ura.tiles;
    if (hand.closed.length % 3 === 1) {
      var w = waitsOf(external, s, hand.closed, hand, dora.tiles, ura.tiles);
      out.syanten = w.syanten;
      out.waits = w.waits;
      return out;
    }
    out.syanten = external.mjCalcSyanten14(hand.closed);
    // Seen: the hand itself, its melds and the dora indicators shown.
    var seenIds = new Uint8Array(136), seenKinds = new Uint8Array(34);
    hand.melds.forEach(function (m) { m.tiles.forEach(function (id) { seenIds[id] = 1; seenKinds[id >> 2] += 1; }); });
    dora.tiles.forEach(function (id) { seenIds[id] = 1; seenKinds[id >> 2] += 1; });
    var d = BalvekReview.decide(external, hand.closed, seenIds, seenKinds, s.three);
    out.discards = BalvekReview.candidates(d).map(function (c) {
      var item = { kind: c.kind, shanten: c.shanten, acceptance: c.acceptance,
                   best: d.best.indexOf(c.kind) >= 0, waits: null, bestWait: null };
      if (c.shanten === 0) {
        // The copy let go is a plain one where the hand has more.
        var rest = hand.closed.slice(), at = -1;
        rest.forEach(function (id, i) { if (id >> 2 === c.kind && (at < 0 || id > rest[at])) at = i; });
        rest.splice(at, 1);
        item.waits = waitsOf(external, s, rest, hand, dora.tiles, ura.tiles).waits;
        item.bestWait = BalvekAgari.bestWait(item.waits);
      }
      return item;
    });
    if (out.syanten < 0) {
      // The tiles it may win on, one per kind; the last one written unless another is chosen.
      var seen = {};
      hand.closed.forEach(function (id) { if (!seen[id >> 2]) { seen[id >> 2] = true; out.wins.push(id); } });
      var machi = hand.closed[hand.closed.length - 1];
      if (s.win >= 0 && seen[s.win]) for (var i = hand.closed.length - 1; i >= 0; --i) {
        if (hand.closed[i] >> 2 === s.win) {
          machi = hand.closed[i];
          break;
        }
      }
      out.win = win(external, s, hand, dora.tiles, ura.tiles, machi);
    }
    return out;
  }

  return { DEFAULTS: DEFAULTS, settings: settings, fromQuery: fromQuery, toQuery: toQuery, analyze: analyze,
           payments: payments, dealerOf: dealerOf };
})();
