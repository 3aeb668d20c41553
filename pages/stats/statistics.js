// Player statistics from the record analyzer: one result per record, kept in
// the analysis cache, and the figures summed from those results. Shared by the
// statistics page and by scripts/stats.js, so both give the same figures.
//
// A record's result is about its owner, the seat the record was kept for.
// Results go into the cache under KEY_PREFIX + the record name with a value
// that starts with VERSION: a later run reports them from the cache, and a
// new VERSION makes every record be replayed once more.
var BalvekStats = (function () {
  "use strict";

  var VERSION = "st2";
  var KEY_PREFIX = "stats:";
  var KINDS = ["4-east", "4-south", "3-east", "3-south"];
  var KIND_NAMES = { "4-east": "4 players, east only", "4-south": "4 players, east-south",
                     "3-east": "3 players, east only", "3-south": "3 players, east-south" };
  var MAX_DRAWS = 24;    // ready speed is counted up to this draw of a round
  var TREND_WINDOW = 20; // games in the moving window of the trends

  // Yaku by their number in the records' yaku lists.
  var YAKU = ["Menzen tsumo", "Riichi", "Ippatsu", "Chankan", "Rinshan kaihou", "Haitei raoyue", "Houtei raoyui",
              "Pinfu", "Tanyao", "Iipeikou", "Seat wind east", "Seat wind south", "Seat wind west",
              "Seat wind north", "Round wind east", "Round wind south", "Round wind west", "Round wind north",
              "Haku", "Hatsu", "Chun", "Double riichi", "Chiitoitsu", "Chanta", "Ittsuu", "Sanshoku doujun",
              "Sanshoku doukou", "Sankantsu", "Toitoi", "Sanankou", "Shousangen", "Honroutou", "Ryanpeikou",
              "Junchan", "Honitsu", "Chinitsu", "Hand of man", "Heavenly hand", "Earthly hand", "Daisangen", "Suuankou",
              "Suuankou tanki", "Tsuuiisou", "Ryuuiisou", "Chinroutou", "Chuuren poutou", "Junsei chuuren poutou",
              "Kokushi musou", "Kokushi musou 13-sided", "Daisuushii", "Shousuushii", "Suukantsu", "Dora",
              "Ura dora", "Aka dora"];
  function yakuName(id) { return YAKU[id] || "Yaku " + id; }

  // Chi, pon and open kans open the hand; a closed kan does not.
  function isCall(type) { return type === 0 || type === 1 || type === 5 || type === 6; }

  // The owner's place by final score among the seats that played; equal
  // scores go to the lower seat.
  function placement(owari, seat, seats) {
    var place = 1;
    for (var s = 0; s < seats; ++s) {
      if (s === seat) continue;
      if (owari[2 * s] > owari[2 * seat] || (owari[2 * s] === owari[2 * seat] && s < seat)) ++place;
    }
    return place;
  }

  // ---- one record's result -------------------------------------------------

  var COUNTS = ["rounds", "wins", "tsumo", "dealIns", "riichi", "calls", "winValue", "winScore", "dealInValue",
                "dealInScore", "draws", "drawReady"];

  function newResult(key, seat, name, gameType) {
    // yaku: the yaku of every hand won; ready: for each round in which the
    // hand became ready, the owner's draw that made it (0: later than MAX_DRAWS).
    var r = { key: key, name: name, seat: seat, time: key.slice(0, 10), gameType: gameType, kind: "",
              place: 0, score: 0, yaku: [], ready: [] };
    for (var i = 0; i < COUNTS.length; ++i) r[COUNTS[i]] = 0;
    return r;
  }

  function encode(r) {
    return VERSION + "|" + JSON.stringify(r);
  }
  function decode(text) {
    text = String(text);
    if (text.slice(0, VERSION.length + 1) !== VERSION + "|") return null;
    try {
      var r = JSON.parse(text.slice(VERSION.length + 1));
      return r && typeof r.key === "string" && typeof r.name === "string" ? r : null;
    } catch (e) {
      return null;
    }
  }

  // ---- a run ---------------------------------------------------------------

  // Starts an analysis of the record folder; `onEnd` is called when it
  // finishes. The returned run holds the results in `results`, the counts in
  // `counts`, the analyzer in `analyzer`, the pass in `phase` ("cache",
  // "records", "replay", "done"), in `current` the name of a record whose
  // replay has begun and not ended, in `refused` the names of records whose
  // replay failed while the run went on, and in `unread` (at the end) the
  // number of records passed over unread; a stopped run counts the records it
  // did not reach among these.
  function start(external, onEnd) {
    var analyzer = external.mjCommand("CREATEINSTANCE::LOGANA1.0");
    var cache = analyzer.cache;
    var run = { analyzer: analyzer, results: [], counts: { cached: 0, replayed: 0 }, phase: "", current: null,
                refused: [], unread: 0 };
    var known = {};    // cache keys reported by the cache pass
    var current = null;
    var round = null;  // the owner's state in the current round

    var options = {
      Array: Array,
      sortAs: "CTimeAscent",

      OnEnumCache: function (key) {
        run.phase = "cache";
        key = String(key);
        if (key.slice(0, KEY_PREFIX.length) !== KEY_PREFIX) return;
        var r = decode(cache.get(key));
        if (!r) return;  // an older form: the record is replayed again
        known[key] = true;
        run.counts.cached += 1;
        run.results.push(r);
      },

      OnEnumLog: function (info) {
        run.phase = "records";
        return !known[KEY_PREFIX + info.filetw];
      },

      OnLogBegin: function (info, players) {
        // The record before this one never reached its end: its replay failed.
        if (current) run.refused.push(current.key);
        var seat = info.tw;
        current = newResult(String(info.filetw), seat, String(players[seat].un), info.wGameType);
        current.players = players;
        run.current = current.key;
        run.phase = "replay";
      },

      OnSceneBegin: function () {
        var players = current.players;
        if (current.rounds === 0) {
          // The fourth seat of a three-player game is dealt no hand.
          var three = (current.gameType & 0x10) !== 0 || players[3].tehai.length === 0;
          current.kind = (three ? "3-" : "4-") + ((current.gameType & 0x08) ? "south" : "east");
        }
        current.rounds += 1;
        round = { riichi: false, call: false, dealIn: false, draws: 0, ready: false,
                  hand: players[current.seat].tehai };
      },

      OnTsumo: function (who) {
        if (who !== current.seat || round.ready) return;
        round.draws += 1;
        if (round.hand.syanten() <= 0) {
          round.ready = true;
          current.ready.push(round.draws <= MAX_DRAWS ? round.draws : 0);
        }
      },

      OnReach: function (who) {
        if (who === current.seat && !round.riichi) {
          round.riichi = true;
          current.riichi += 1;
        }
      },

      OnNaki: function (who, m, type) {
        if (who === current.seat && !round.call && isCall(type)) {
          round.call = true;
          current.calls += 1;
        }
      },

      OnAgari: function (who, ten0, ten1, ten2, yaku, yakuExtra, doraHaiUra, sc, paoSeat, fromSeat) {
        var delta = sc[2 * current.seat + 1] * 100;
        if (who === current.seat) {
          current.wins += 1;
          if (fromSeat === who) current.tsumo += 1;
          current.winValue += ten1;
          current.winScore += delta;
          var i;
          for (i = 0; i + 1 < yaku.length; i += 2) {
            if (yaku[i + 1] > 0) current.yaku.push(yaku[i]);
          }
          for (i = 0; i < yakuExtra.length; ++i) current.yaku.push(yakuExtra[i]);
        } else if (fromSeat === current.seat) {
          // A double ron is one deal-in of the round, with both hands' points.
          current.dealInValue += ten1;
          current.dealInScore -= delta;
          if (!round.dealIn) {
            round.dealIn = true;
            current.dealIns += 1;
          }
        }
      },

      // An exhaustive draw has no type, or "nm" when someone's discards paid.
      OnRyuukyoku: function (type, sc, ready) {
        if (type !== "" && type !== "nm") return;
        current.draws += 1;
        if (ready[current.seat]) current.drawReady += 1;
      },

      OnLogEnd: function (owari) {
        if (!current.kind) current.kind = "4-" + ((current.gameType & 0x08) ? "south" : "east");
        current.place = placement(owari, current.seat, current.kind.charAt(0) === "3" ? 3 : 4);
        current.score = owari[2 * current.seat] * 100;
        delete current.players;
        cache.set(KEY_PREFIX + current.key, encode(current), current.name);
        run.counts.replayed += 1;
        run.current = null;
        run.results.push(current);
        current = null;
      },

      OnAnalyzeEnd: function () {
        if (current) run.refused.push(current.key);
        current = null;
        run.current = null;
        // nTotal is still the number of records the replay pass was given.
        run.unread = Math.max(0, analyzer.nTotal - run.counts.replayed - run.refused.length);
        run.phase = "done";
        if (onEnd) onEnd();
      }
    };
    analyzer.analyze(options);
    return run;
  }

  // ---- figures ---------------------------------------------------------------

  function ratio(n, d) { return d ? n / d : null; }

  function newTotals() {
    var t = { games: 0, places: [0, 0, 0, 0], placeSum: 0, scoreSum: 0, yaku: {}, ready: [] };
    for (var i = 0; i < COUNTS.length; ++i) t[COUNTS[i]] = 0;
    for (i = 0; i <= MAX_DRAWS; ++i) t.ready.push(0);
    return t;
  }

  // Runs once per record on every drawing of a large folder: plain loops.
  function addTo(t, r) {
    var i;
    t.games += 1;
    t.places[r.place - 1] += 1;
    t.placeSum += r.place;
    t.scoreSum += r.score;
    for (i = 0; i < COUNTS.length; ++i) t[COUNTS[i]] += r[COUNTS[i]];
    for (i = 0; i < r.yaku.length; ++i) t.yaku[r.yaku[i]] = (t.yaku[r.yaku[i]] || 0) + 1;
    for (i = 0; i < r.ready.length; ++i) t.ready[r.ready[i]] += 1;
  }

  function merge(t, u) {
    t.games += u.games;
    t.placeSum += u.placeSum;
    t.scoreSum += u.scoreSum;
    var i;
    for (i = 0; i < 4; ++i) t.places[i] += u.places[i];
    for (i = 0; i < COUNTS.length; ++i) t[COUNTS[i]] += u[COUNTS[i]];
    for (var id in u.yaku) t.yaku[id] = (t.yaku[id] || 0) + u.yaku[id];
    for (i = 0; i <= MAX_DRAWS; ++i) t.ready[i] += u.ready[i];
  }

  // The sums with the rates and averages that the table and charts show.
  function finish(t) {
    var readyRounds = 0, readyTurns = 0;
    for (var i = 1; i <= MAX_DRAWS; ++i) {
      readyRounds += t.ready[i];
      readyTurns += i * t.ready[i];
    }
    var yaku = Object.keys(t.yaku).map(function (id) {
      return { id: Number(id), name: yakuName(Number(id)), hands: t.yaku[id], share: t.yaku[id] / t.wins };
    }).sort(function (a, b) { return b.hands - a.hands || a.id - b.id; });
    return {
      games: t.games, places: t.places, placement: ratio(t.placeSum, t.games), score: ratio(t.scoreSum, t.games),
      rounds: t.rounds, wins: t.wins, tsumo: t.tsumo, dealIns: t.dealIns, riichi: t.riichi, calls: t.calls,
      winRate: ratio(t.wins, t.rounds), tsumoShare: ratio(t.tsumo, t.wins), dealInRate: ratio(t.dealIns, t.rounds),
      riichiRate: ratio(t.riichi, t.rounds), callRate: ratio(t.calls, t.rounds),
      winValue: ratio(t.winValue, t.wins), winScore: ratio(t.winScore, t.wins),
      dealInValue: ratio(t.dealInValue, t.dealIns), dealInScore: ratio(t.dealInScore, t.dealIns),
      draws: t.draws, drawReady: t.drawReady, drawReadyRate: ratio(t.drawReady, t.draws),
      yaku: yaku,
      // ready[k]: rounds first ready after the owner's k-th draw; ready[0]: later than MAX_DRAWS.
      ready: t.ready, readyRounds: readyRounds, readyTurn: ratio(readyTurns, readyRounds)
    };
  }

  // Placement, win and deal-in rate over the last `window` games at each game.
  function trend(games, window) {
    var out = { window: window, placement: [], winRate: [], dealInRate: [] };
    var place = 0, rounds = 0, wins = 0, dealIns = 0;
    for (var i = 0; i < games.length; ++i) {
      var g = games[i];
      place += g.place; rounds += g.rounds; wins += g.wins; dealIns += g.dealIns;
      if (i >= window) {
        var old = games[i - window];
        place -= old.place; rounds -= old.rounds; wins -= old.wins; dealIns -= old.dealIns;
      }
      var n = Math.min(i + 1, window);
      out.placement.push(place / n);
      out.winRate.push(ratio(wins, rounds));
      out.dealInRate.push(ratio(dealIns, rounds));
    }
    return out;
  }

  function byTime(a, b) {
    return a.time < b.time ? -1 : a.time > b.time ? 1 : a.key < b.key ? -1 : a.key > b.key ? 1 : 0;
  }

  // The figures of every player over `results`, restricted by `filter`
  // ({player: name, kind: one of KINDS}; empty or absent: no restriction).
  // Players come most games first.
  function figures(results, filter) {
    filter = filter || {};
    var byName = {};
    var sorted = results.slice().sort(byTime);
    sorted.forEach(function (r) {
      if (filter.player && r.name !== filter.player) return;
      if (filter.kind && r.kind !== filter.kind) return;
      var p = byName[r.name];
      if (!p) p = byName[r.name] = { name: r.name, kinds: {}, games: [] };
      if (!p.kinds[r.kind]) p.kinds[r.kind] = newTotals();
      addTo(p.kinds[r.kind], r);
      p.games.push(r);
    });
    var players = Object.keys(byName).map(function (name) {
      var p = byName[name];
      var all = newTotals(), kinds = {};
      KINDS.forEach(function (k) {
        if (!p.kinds[k]) return;
        merge(all, p.kinds[k]);
        kinds[k] = finish(p.kinds[k]);
      });
      return { name: name, all: finish(all), kinds: kinds, trend: trend(p.games, TREND_WINDOW) };
    });
    players.sort(function (a, b) {
      return b.all.games - a.all.games || (a.name < b.name ? -1 : a.name > b.name ? 1 : 0);
    });
    return { version: VERSION, records: players.reduce(function (n, p) { return n + p.all.games; }, 0),
             players: players };
  }

  // Player names and game kinds present in `results`, for the filters.
  function choices(results) {
    var names = {}, kinds = {};
    results.forEach(function (r) { names[r.name] = true; kinds[r.kind] = true; });
    return { players: Object.keys(names).sort(), kinds: KINDS.filter(function (k) { return kinds[k]; }) };
  }

  return { VERSION: VERSION, KEY_PREFIX: KEY_PREFIX, KINDS: KINDS, KIND_NAMES: KIND_NAMES, MAX_DRAWS: MAX_DRAWS,
           TREND_WINDOW: TREND_WINDOW, yakuName: yakuName, start: start, figures: figures, choices: choices };
})();
