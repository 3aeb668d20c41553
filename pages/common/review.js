// The player's games and the review of their discards, from the record
// analyzer: one entry per record, kept in the analysis cache under
// KEY_PREFIX + the record name with a value that starts with VERSION (a new
// VERSION makes every record be replayed once more). Shared by the game
// list, the replay viewer, the statistics page's share of best discards and
// scripts/review.js. Needs table.js.
//
// The owner is the record's seat tw. A decision is each discard of the owner
// made while the owner had not declared riichi before that turn (the riichi
// discard itself is one). For each kind k in the closed hand before the
// discard, s(k) is the count-form shanten of the hand less one k, and a(k)
// the sum, over the kinds t that lower it when added, of the tiles of t the
// owner has not seen: 4 less the distinct tiles of t in the owner's hand, in
// any river, in any meld and among the dora indicators shown (in a
// three-player game 2m to 8m have no tiles: all seen). The best discards are
// those of the lowest s and, among them, the highest a.
var BalvekReview = (function () {
  "use strict";

  var VERSION = "rv3";
  var KEY_PREFIX = "review:";
  var KINDS = ["4-east", "4-south", "3-east", "3-south"];
  var B36 = "0123456789abcdefghijklmnopqrstuvwxyz";

  function isThree(gameType) { return (gameType & 0x10) !== 0; }

  // Scratch counts of decide(); a decision is made whole before the next.
  var COUNTS = new Array(34), SEEN = new Array(34);

  // ---- decisions ---------------------------------------------------------------

  // What the acceptance helper needs of one decision: the counts of the
  // closed hand (`hand`: tile ids, 3n+2) and of the tiles seen, the hand's
  // own included (`seenIds`: 136 flags, `seenKinds`: their counts per kind),
  // each as 34 digits.
  function question(hand, seenIds, seenKinds, three) {
    var counts = COUNTS, seen = SEEN, t, i;
    for (t = 0; t < 34; ++t) {
      counts[t] = 0;
      seen[t] = seenKinds[t];
    }
    for (i = 0; i < hand.length; ++i) {
      counts[hand[i] >> 2] += 1;
      if (!seenIds[hand[i]]) seen[hand[i] >> 2] += 1;
    }
    if (three) for (t = 1; t <= 7; ++t) seen[t] = 4;
    // As digits, each text made by one call.
    for (t = 0; t < 34; ++t) {
      counts[t] += 48;
      seen[t] = 48 + (seen[t] > 4 ? 4 : seen[t]);
    }
    return { hand: String.fromCharCode.apply(null, counts), seen: String.fromCharCode.apply(null, seen) };
  }

  // The candidates of many decisions with one call of the acceptance helper
  // (external.mjCalcUkeire): for each, bestShanten, bestAcceptance and best
  // (the best kinds, ascending), and the helper's answer for candidates() and
  // chosen(), read only when asked. Given `kinds`, the kind discarded at each
  // decision, the helper answers only the best candidates and that kind:
  // enough for a review that shows no other.
  function answer(external, questions, kinds) {
    if (!questions.length) return [];
    var hands = [], seens = [], i;
    for (i = 0; i < questions.length; ++i) {
      hands.push(questions[i].hand);
      seens.push(questions[i].seen);
    }
    var text;
    if (kinds) {
      var codes = [];
      for (i = 0; i < kinds.length; ++i) codes.push(48 + kinds[i]);
      text = external.mjCalcUkeire(hands.join(""), seens.join(""), String.fromCharCode.apply(null, codes));
    } else {
      text = external.mjCalcUkeire(hands.join(""), seens.join(""));
    }
    text = String(text);
    var out = [], at = 0;
    for (i = 0; i < questions.length; ++i) {
      var n = text.charCodeAt(at) - 48, first = at + 1, j;
      var d = { text: text, at: first, n: n, bestShanten: 99, bestAcceptance: -1, best: [] };
      for (j = first; j < first + 3 * n; j += 3) {
        var sh = text.charCodeAt(j + 1) - 49, ac = text.charCodeAt(j + 2) - 48;
        if (sh < d.bestShanten || (sh === d.bestShanten && ac > d.bestAcceptance)) {
          d.bestShanten = sh;
          d.bestAcceptance = ac;
        }
      }
      for (j = first; j < first + 3 * n; j += 3) {
        if (text.charCodeAt(j + 1) - 49 === d.bestShanten && text.charCodeAt(j + 2) - 48 === d.bestAcceptance)
          d.best.push(text.charCodeAt(j) - 48);
      }
      out.push(d);
      at = first + 3 * n;
    }
    return out;
  }

  // The candidate of one kind, or null.
  function chosen(d, kind) {
    for (var j = d.at; j < d.at + 3 * d.n; j += 3) {
      if (d.text.charCodeAt(j) - 48 === kind)
        return { kind: kind, shanten: d.text.charCodeAt(j + 1) - 49, acceptance: d.text.charCodeAt(j + 2) - 48 };
    }
    return null;
  }

  // The candidates as a list of {kind, shanten, acceptance}, by kind.
  function candidates(d) {
    var out = [];
    for (var j = d.at; j < d.at + 3 * d.n; j += 3) {
      out.push({ kind: d.text.charCodeAt(j) - 48, shanten: d.text.charCodeAt(j + 1) - 49,
                 acceptance: d.text.charCodeAt(j + 2) - 48 });
    }
    return out;
  }

  // One decision's candidates from its hand and the tiles seen.
  function decide(external, hand, seenIds, seenKinds, three) {
    return answer(external, [question(hand, seenIds, seenKinds, three)])[0];
  }

  // A decision as the review reports it.
  function decision(round, turn, kind, d) {
    var c = chosen(d, kind);
    return { round: round, turn: turn, discard: kind, shanten: c ? c.shanten : null,
             acceptance: c ? c.acceptance : null, bestShanten: d.bestShanten, bestAcceptance: d.bestAcceptance,
             best: d.best };
  }

  function isBest(d) { return d.best.indexOf(d.discard) >= 0; }
  // Tiles of acceptance the discard gave up against the best one.
  function givenUp(d) { return isBest(d) ? 0 : Math.max(0, d.bestAcceptance - d.acceptance); }

  function summarize(decisions) {
    var s = { decisions: decisions.length, best: 0, givenUp: 0, lost: 0 };
    decisions.forEach(function (d) {
      if (isBest(d)) s.best += 1;
      else s.lost += 1;
      s.givenUp += givenUp(d);
    });
    return s;
  }

  // ---- packing the decisions of a record -------------------------------------
  // Rounds are separated by "/", decisions by "."; within one: the discarded
  // kind (1 char), the best shanten + 1 (1), the best acceptance (2), then
  // the best kinds (1 char each), all but the discarded one when it is among
  // them; a discard that is not ends in "~", its shanten + 1 (1) and its
  // acceptance (2). A round's decisions are its owner's first discards in
  // order, so the turn is the place.

  function b36(n, width) {
    var text = "";
    for (var i = 0; i < width; ++i) {
      text = B36.charAt(n % 36) + text;
      n = Math.floor(n / 36);
    }
    return text;
  }

  function pack(decisions, rounds) {
    var byRound = [];
    for (var r = 0; r < rounds; ++r) byRound.push([]);
    decisions.forEach(function (d) {
      var best = isBest(d), item = B36.charAt(d.discard) + b36(d.bestShanten + 1, 1) + b36(d.bestAcceptance, 2);
      for (var i = 0; i < d.best.length; ++i) if (d.best[i] !== d.discard) item += B36.charAt(d.best[i]);
      if (!best) item += "~" + b36(d.shanten + 1, 1) + b36(d.acceptance, 2);
      byRound[d.round].push(item);
    });
    return byRound.map(function (list) { return list.join("."); }).join("/");
  }

  // The packed text as the cache keeps it: two of its characters (all
  // printable ASCII) in one, from U+4E00. The cache file is UTF-16 and
  // compressed at the highest level, where short ASCII items between zero
  // bytes make the compressor search long and find little; one character
  // per pair halves the text and keeps that search short.
  var PAIR_BASE = 0x4e00;

  function squeeze(text) {
    var out = [], i;
    if (text.length % 2) text += " ";
    for (i = 0; i < text.length; i += 2)
      out.push(String.fromCharCode(PAIR_BASE + (text.charCodeAt(i) - 32) * 96 + text.charCodeAt(i + 1) - 32));
    return out.join("");
  }

  function spread(text) {
    var out = [], i, c;
    for (i = 0; i < text.length; ++i) {
      c = text.charCodeAt(i) - PAIR_BASE;
      out.push(String.fromCharCode(32 + Math.floor(c / 96), 32 + c % 96));
    }
    return out.join("").replace(/ $/, "");
  }

  function unpack(text) {
    var out = [];
    if (!text) return out;
    text.split("/").forEach(function (round, r) {
      if (!round) return;
      round.split(".").forEach(function (item, j) {
        var kind = B36.indexOf(item.charAt(0)), end = item.indexOf("~"), best = [];
        for (var i = 4; i < (end < 0 ? item.length : end); ++i) best.push(B36.indexOf(item.charAt(i)));
        var d = { round: r, turn: j, discard: kind, shanten: 0, acceptance: 0,
                  bestShanten: parseInt(item.charAt(1), 36) - 1, bestAcceptance: parseInt(item.substr(2, 2), 36),
                  best: best };
        if (end < 0) {
          best.push(kind);
          best.sort(function (x, y) { return x - y; });
          d.shanten = d.bestShanten;
          d.acceptance = d.bestAcceptance;
        } else {
          d.shanten = parseInt(item.charAt(end + 1), 36) - 1;
          d.acceptance = parseInt(item.substr(end + 2, 2), 36);
        }
        out.push(d);
      });
    });
    return out;
  }

  // ---- one record --------------------------------------------------------------

  // Follows one record's events on a BalvekTable and reviews the owner's
  // decisions. The replay viewer and the folder run both drive it; the
  // viewer follows every seat's hand and score (`everySeat`), the review
  // needs only the owner's hand.
  function Recorder(external, info, players, everySeat) {
    this.everySeat = !!everySeat;
    this.external = external;
    this.name = String(info.filetw);
    this.owner = info.tw;
    this.gameType = info.wGameType;
    this.players = players;
    this.names = [];
    for (var s = 0; s < 4; ++s) this.names.push(String(players[s].un));
    this.three = isThree(this.gameType);
    this.table = new BalvekTable.Table(this.three ? 3 : 4);
    this.asked = [];      // the decisions made, each {round, turn, kind, question}
    this.decisions = null; // once reviewed (review()): the decisions
    this.reviews = null;   // and their candidates
    this.turn = 0;        // the owner's discards in this round
    this.declared = 0;    // 1: riichi declared, its discard to come; 2: discarded
  }

  Recorder.prototype.sceneBegin = function (seed0, seed1, seed2, doraList) {
    var hands = [null, null, null, null], scores = [0, 0, 0, 0];
    for (var s = 0; s < 4; ++s) {
      if (!this.everySeat && s !== this.owner) continue;
      var hand = this.players[s].tehai;
      hands[s] = hand.length ? Array.prototype.slice.call(hand.toArray()) : [];
      scores[s] = this.players[s].ten * 100;
    }
    // The fourth seat of a three-player game is dealt no hand.
    if (this.table.round < 0 && !this.three && !this.players[3].tehai.length) this.three = true;
    this.table.sceneBegin(seed0, seed1, seed2, doraList || [], hands, scores);
    this.turn = 0;
    this.declared = 0;
  };

  // Whether the discard is a decision of the owner; the decisions are
  // reviewed together at the end (review()), with one call of the helper.
  Recorder.prototype.dahai = function (who, tile) {
    var made = false;
    if (who === this.owner) {
      if (this.declared !== 2) {
        var t = this.table;
        this.asked.push({ round: t.round, turn: this.turn, kind: tile >> 2,
                          question: question(t.hands[who], t.seenIds, t.seenKinds, this.three) });
        made = true;
        if (this.declared === 1) this.declared = 2;
      }
      this.turn += 1;
    }
    this.table.dahai(who, tile);
    return made;
  };

  // A recorder that follows only the owner reviews for a folder: its
  // `reviews` hold the best candidates and the one discarded, not all.
  Recorder.prototype.review = function () {
    if (this.decisions) return;
    var asked = this.asked;
    this.reviews = answer(this.external, asked.map(function (q) { return q.question; }),
                          this.everySeat ? null : asked.map(function (q) { return q.kind; }));
    var reviews = this.reviews;
    this.decisions = this.asked.map(function (q, i) { return decision(q.round, q.turn, q.kind, reviews[i]); });
  };

  Recorder.prototype.reach = function (who) {
    if (who === this.owner && this.declared === 0) this.declared = 1;
    this.table.reach(who);
  };

  Recorder.prototype.kind = function () {
    return (this.three ? "3-" : "4-") + ((this.gameType & 0x08) ? "south" : "east");
  };

  // The record's entry once its last event is in.
  Recorder.prototype.entry = function (owari) {
    this.review();
    var seats = this.three ? 3 : 4, scores = [], points = [];
    for (var s = 0; s < seats; ++s) {
      scores.push(Math.round(owari[2 * s] * 100));
      points.push(owari[2 * s + 1]);
    }
    return { name: this.name, owner: this.owner, gameType: this.gameType, kind: this.kind(),
             players: this.names.slice(0, seats), scores: scores, points: points,
             place: BalvekTable.placement(owari, this.owner, seats), rounds: this.table.round + 1,
             summary: summarize(this.decisions), d: squeeze(pack(this.decisions, this.table.round + 1)) };
  };

  // The analyzer's callbacks that feed a Recorder, for options objects.
  // `hooks.begin(recorder)` is called at each OnLogBegin, `hooks.after(name)`
  // after each event, `hooks.end(recorder, owari)` at OnLogEnd;
  // `everySeat`: the Recorder follows every seat (Recorder).
  function callbacks(external, hooks, everySeat) {
    var rec = null;
    var after = hooks.after ? function (name) { hooks.after(name, rec); } : function () {};
    return {
      OnLogBegin: function (info, players) {
        rec = new Recorder(external, info, players, everySeat);
        if (hooks.begin) hooks.begin(rec);
      },
      OnSceneBegin: function (s0, s1, s2, s3, s4, doraList) { rec.sceneBegin(s0, s1, s2, doraList); after("scene"); },
      OnTsumo: function (who, tile) { rec.table.tsumo(who, tile); after("tsumo"); },
      OnDahai: function (who, tile) { rec.dahai(who, tile); after("dahai"); },
      OnNaki: function (who, m, type, from, t0, t1, t2, t3) {
        rec.table.naki(who, m, type, from, [t0, t1, t2, t3]);
        after("naki");
      },
      OnDora: function (tile) { rec.table.addDora(tile); after("dora"); },
      OnReach: function (who) { rec.reach(who); after("reach"); },
      OnAgari: function (who, fu, points, limit, yaku, yakuExtra, ura, sc, pao, from) {
        rec.table.agari({ what: "agari", who: who, from: from, fu: fu, points: points, limit: limit,
                          yaku: Array.prototype.slice.call(yaku || []),
                          yakuExtra: Array.prototype.slice.call(yakuExtra || []),
                          ura: Array.prototype.slice.call(ura || []), sc: Array.prototype.slice.call(sc || []),
                          pao: pao });
        after("agari");
      },
      OnRyuukyoku: function (type, sc, ready) {
        rec.table.ryuukyoku({ what: "ryuukyoku", type: String(type || ""), sc: Array.prototype.slice.call(sc || []),
                              ready: Array.prototype.slice.call(ready || []) });
        after("ryuukyoku");
      },
      OnLogEnd: function (owari) {
        var done = rec;
        rec = null;
        if (hooks.end) hooks.end(done, Array.prototype.slice.call(owari || []));
      }
    };
  }

  // ---- cache -------------------------------------------------------------------

  function encode(entry) { return VERSION + "|" + JSON.stringify(entry); }
  function decode(text) {
    text = String(text);
    if (text.slice(0, VERSION.length + 1) !== VERSION + "|") return null;
    try {
      var e = JSON.parse(text.slice(VERSION.length + 1));
      return e && typeof e.name === "string" && e.summary ? e : null;
    } catch (x) {
      return null;
    }
  }

  // The decisions of an entry, unpacked.
  function decisions(entry) { return unpack(spread(entry.d)); }

  // ---- a run over the record folder ----------------------------------------------

  // Starts an analysis; `onEnd` is called when it finishes. `only`: a record
  // name to restrict the run to; `cacheOnly`: no record is replayed, the
  // entries come from the cache alone. The run holds the entries in `entries`, the
  // counts in `counts` ({cached, replayed}), the analyzer in `analyzer`, the
  // pass in `phase`, in `current` the record being replayed, in `refused`
  // the records whose replay failed and in `unread` (at the end) the number
  // passed over unread.
  function start(external, onEnd, only, cacheOnly) {
    var analyzer = external.mjCommand("CREATEINSTANCE::LOGANA1.0");
    var cache = analyzer.cache;
    var run = { analyzer: analyzer, entries: [], counts: { cached: 0, replayed: 0 }, phase: "", current: null,
                refused: [], unread: 0 };
    var known = {};
    var options = callbacks(external, {
      begin: function (rec) {
        if (run.current) run.refused.push(run.current);
        run.current = rec.name;
        run.phase = "replay";
      },
      end: function (rec, owari) {
        var entry = rec.entry(owari);
        cache.set(KEY_PREFIX + entry.name, encode(entry), entry.players[entry.owner] || "");
        run.counts.replayed += 1;
        run.current = null;
        run.entries.push(entry);
      }
    });
    options.Array = Array;
    options.sortAs = "CTimeAscent";
    options.OnEnumCache = function (key) {
      run.phase = "cache";
      key = String(key);
      if (key.slice(0, KEY_PREFIX.length) !== KEY_PREFIX) return;
      if (only && key.slice(KEY_PREFIX.length) !== only) return;
      var e = decode(cache.get(key));
      if (!e) return;  // an older form: the record is replayed again
      known[key] = true;
      run.counts.cached += 1;
      run.entries.push(e);
    };
    options.OnEnumLog = function (info) {
      run.phase = "records";
      var name = String(info.filetw);
      return !cacheOnly && (!only || name === only) && !known[KEY_PREFIX + name];
    };
    options.OnAnalyzeEnd = function () {
      if (run.current) run.refused.push(run.current);
      run.current = null;
      run.unread = Math.max(0, analyzer.nTotal - run.counts.replayed - run.refused.length);
      run.phase = "done";
      if (onEnd) onEnd();
    };
    analyzer.analyze(options);
    return run;
  }

  // ---- over many games ---------------------------------------------------------

  // The owners' names, most games first.
  function owners(entries) {
    var n = {};
    entries.forEach(function (e) {
      var name = e.players[e.owner] || "";
      n[name] = (n[name] || 0) + 1;
    });
    return Object.keys(n).sort(function (a, b) { return n[b] - n[a] || (a < b ? -1 : a > b ? 1 : 0); });
  }

  // The games of one owner, newest first.
  function gamesOf(entries, player) {
    return entries.filter(function (e) { return (e.players[e.owner] || "") === player; })
        .sort(function (a, b) { return a.name < b.name ? 1 : a.name > b.name ? -1 : 0; });
  }

  // The share of best discards per game kind of one owner: {kinds: {kind:
  // {games, decisions, best, givenUp, share}}, all: {...}}.
  function bestShares(entries, player) {
    function blank() { return { games: 0, decisions: 0, best: 0, givenUp: 0, share: null }; }
    var out = { kinds: {}, all: blank() };
    entries.forEach(function (e) {
      if ((e.players[e.owner] || "") !== player) return;
      var k = out.kinds[e.kind] || (out.kinds[e.kind] = blank());
      [k, out.all].forEach(function (t) {
        t.games += 1;
        t.decisions += e.summary.decisions;
        t.best += e.summary.best;
        t.givenUp += e.summary.givenUp;
      });
    });
    [out.all].concat(Object.keys(out.kinds).map(function (k) { return out.kinds[k]; })).forEach(function (t) {
      t.share = t.decisions ? t.best / t.decisions : null;
    });
    return out;
  }

  return { VERSION: VERSION, KEY_PREFIX: KEY_PREFIX, KINDS: KINDS, decide: decide, candidates: candidates,
           summarize: summarize,
           isBest: isBest, givenUp: givenUp, pack: pack, unpack: unpack,
           Recorder: Recorder, callbacks: callbacks, encode: encode, decode: decode, decisions: decisions,
           start: start, owners: owners, gamesOf: gamesOf, bestShares: bestShares };
})();
