// Player statistics from the record analyzer: one result per record, kept in
// the analysis cache, and the figures summed from those results. Shared by
// the statistics page and by scripts/stats.js, so both give the same figures.
// Texts (yaku and game kind names) come from L10n (pages/common/l10n.js)
// and placings from BalvekTable (pages/common/table.js), both loaded first.
//
// A record's result is about its owner, the seat the record was kept for.
// Results go into the cache under KEY_PREFIX + the record name with a value
// that starts with VERSION: a later run reports them from the cache, and a
// new VERSION makes every record be replayed once more.
var BalvekStats = (function () {
  "use strict";

  var VERSION = "st4";
  var KEY_PREFIX = "stats:";
  var KINDS = ["4-east", "4-south", "3-east", "3-south"];
  var MAX_DRAWS = 24;    // ready speed is counted up to this draw of a round
  var TREND_WINDOW = 20; // games in the moving window of the trends

  // Yaku by their number in the records' yaku lists ("yaku.<number>" in the
  // text tables).
  function yakuName(id) {
    return L10n.has("yaku." + id) ? L10n.text("yaku." + id) : L10n.text("stats.yakuNumber", id);
  }
  function kindName(kind) { return L10n.text("stats.kind." + kind); }
  // A rank index as a record gives it: 0 the lowest, 20 the highest.
  function rankName(dan) { return dan >= 0 && dan <= 20 ? L10n.text("rank." + dan) : String(dan); }

  // The rank and rating of the last game of a history and the highest of
  // each, as one line ("" for no game).
  function rankSummary(history) {
    if (!history.length) return "";
    var now = history[history.length - 1], dan = now[1], rate = now[2];
    history.forEach(function (e) {
      dan = Math.max(dan, e[1]);
      rate = Math.max(rate, e[2]);
    });
    return L10n.text("stats.rankSummary", rankName(now[1]), rankName(dan), String(now[2]), String(rate));
  }

  // Chi, pon and open kans open the hand; a closed kan does not.
  function isCall(type) { return type === 0 || type === 1 || type === 5 || type === 6; }

  // ---- one record's result -------------------------------------------------

  var COUNTS = ["rounds", "wins", "tsumo", "dealIns", "riichi", "calls", "winValue", "winScore", "dealInValue",
                "dealInScore", "draws", "drawReady"];

  function newResult(key, seat, name, gameType) {
    // dan, rate: the owner's rank index and rating at the start of the game;
    // yaku: the yaku of every hand won; ready: for each round in which the
    // hand became ready, the owner's draw that made it (0: later than MAX_DRAWS).
    var r = { key: key, name: name, seat: seat, time: key.slice(0, 10), gameType: gameType, kind: "",
              place: 0, score: 0, dan: 0, rate: 0, yaku: [], ready: [] };
    for (var i = 0; i < COUNTS.length; ++i) r[COUNTS[i]] = 0;
    return r;
  }

  // The cache keeps a result as one array: seat, owner, game type, kind,
  // place, final score, dan, rate, COUNTS, yaku, ready draws.
  var HEAD = 8;  // the fields before COUNTS
  function encode(r) {
    var fields = [r.seat, r.name, r.gameType, r.kind, r.place, r.score, r.dan, r.rate];
    for (var i = 0; i < COUNTS.length; ++i) fields.push(r[COUNTS[i]]);
    fields.push(r.yaku, r.ready);
    return VERSION + "|" + JSON.stringify(fields);
  }
  function decode(key, text) {
    text = String(text);
    if (text.slice(0, VERSION.length + 1) !== VERSION + "|") return null;
    var f;
    try {
      f = JSON.parse(text.slice(VERSION.length + 1));
    } catch (e) {
      return null;
    }
    var n = HEAD + COUNTS.length;
    if (!Array.isArray(f) || f.length !== n + 2 || typeof f[1] !== "string" || KINDS.indexOf(f[3]) < 0 ||
        !Array.isArray(f[n]) || !Array.isArray(f[n + 1])) return null;
    var r = newResult(key, f[0], f[1], f[2]);
    r.kind = f[3];
    r.place = f[4];
    r.score = f[5];
    r.dan = f[6];
    r.rate = f[7];
    for (var i = 0; i < COUNTS.length; ++i) r[COUNTS[i]] = f[HEAD + i];
    r.yaku = f[n];
    r.ready = f[n + 1];
    return r;
  }

  // ---- the results of a run ------------------------------------------------

  // Every record's result, kept compact: tens of thousands of records take a
  // few megabytes. The numbers of record i are numbers[i * FIELDS.length +
  // field]; its yaku and ready draws are marks[from, yakuEnd) and
  // marks[yakuEnd, readyEnd), with from the readyEnd of record i - 1.
  var FIELDS = ["owner", "seat", "gameType", "kind", "time", "place", "score", "dan", "rate"].concat(COUNTS);
  var F = {};
  FIELDS.forEach(function (name, i) { F[name] = i; });
  var STRIDE = FIELDS.length;
  var AT_COUNTS = F[COUNTS[0]];

  function grown(array, size) {
    if (size <= array.length) return array;
    var bigger = new array.constructor(Math.max(size, 2 * array.length));
    bigger.set(array);
    return bigger;
  }

  function Results() {
    this.length = 0;
    this.keys = [];            // record names
    this.owners = [];          // owner names, each once, in order of appearance
    this.ownerOf = new Map();  // owner name -> index in owners
    this.numbers = new Int32Array(256 * STRIDE);
    this.ends = new Int32Array(512);  // yakuEnd, readyEnd of each record
    this.marks = new Uint8Array(4096);
  }

  Results.prototype.add = function (r) {
    var i = this.length, owner = this.ownerOf.get(r.name);
    if (owner === undefined) {
      owner = this.owners.length;
      this.owners.push(r.name);
      this.ownerOf.set(r.name, owner);
    }
    var n = this.numbers = grown(this.numbers, (i + 1) * STRIDE), at = i * STRIDE;
    n[at + F.owner] = owner;
    n[at + F.seat] = r.seat;
    n[at + F.gameType] = r.gameType;
    n[at + F.kind] = KINDS.indexOf(r.kind);
    n[at + F.time] = Number(r.key.slice(0, 10)) || 0;
    n[at + F.place] = r.place;
    n[at + F.score] = r.score;
    n[at + F.dan] = r.dan;
    n[at + F.rate] = r.rate;
    for (var c = 0; c < COUNTS.length; ++c) n[at + AT_COUNTS + c] = r[COUNTS[c]];
    var from = i ? this.ends[2 * i - 1] : 0;
    var marks = this.marks = grown(this.marks, from + r.yaku.length + r.ready.length);
    var k;
    for (k = 0; k < r.yaku.length; ++k) marks[from + k] = r.yaku[k];
    var yakuEnd = from + r.yaku.length;
    for (k = 0; k < r.ready.length; ++k) marks[yakuEnd + k] = r.ready[k];
    this.ends = grown(this.ends, 2 * i + 2);
    this.ends[2 * i] = yakuEnd;
    this.ends[2 * i + 1] = yakuEnd + r.ready.length;
    this.keys.push(r.key);
    this.length = i + 1;
  };

  Results.prototype.number = function (i, field) { return this.numbers[i * STRIDE + F[field]]; };

  // The indices of owner o's records, in the order they were added.
  Results.prototype.gamesOf = function (o) {
    var n = this.numbers, out = [];
    for (var i = 0, at = F.owner; i < this.length; ++i, at += STRIDE) if (n[at] === o) out.push(i);
    return out;
  };

  // How many records each owner has, by owner index.
  Results.prototype.gameCounts = function () {
    var n = this.numbers, counts = new Int32Array(this.owners.length);
    for (var i = 0, at = F.owner; i < this.length; ++i, at += STRIDE) counts[n[at]] += 1;
    return counts;
  };
  Results.prototype.owner = function (i) { return this.owners[this.numbers[i * STRIDE]]; };

  // Record i's result as an object, as the run made it.
  Results.prototype.get = function (i) {
    var n = this.numbers, at = i * STRIDE;
    var r = newResult(this.keys[i], n[at + F.seat], this.owner(i), n[at + F.gameType]);
    r.kind = KINDS[n[at + F.kind]];
    r.place = n[at + F.place];
    r.score = n[at + F.score];
    r.dan = n[at + F.dan];
    r.rate = n[at + F.rate];
    for (var c = 0; c < COUNTS.length; ++c) r[COUNTS[c]] = n[at + AT_COUNTS + c];
    var from = i ? this.ends[2 * i - 1] : 0, yakuEnd = this.ends[2 * i], readyEnd = this.ends[2 * i + 1];
    r.yaku = Array.prototype.slice.call(this.marks.subarray(from, yakuEnd));
    r.ready = Array.prototype.slice.call(this.marks.subarray(yakuEnd, readyEnd));
    return r;
  };

  // Record indices in order of time, then of name.
  Results.prototype.sortByTime = function (indices) {
    var n = this.numbers, keys = this.keys;
    function before(a, b) {
      var ta = n[a * STRIDE + F.time], tb = n[b * STRIDE + F.time];
      return ta !== tb ? ta - tb : keys[a] < keys[b] ? -1 : keys[a] > keys[b] ? 1 : 0;
    }
    for (var i = 1; i < indices.length; ++i) {
      if (before(indices[i - 1], indices[i]) > 0) return indices.sort(before);
    }
    return indices;  // records mostly come in order of time: no sort needed
  };

  // ---- a run ---------------------------------------------------------------

  // Starts an analysis of the record folder; `onEnd` is called when it
  // finishes. The returned run holds the results in `results` (Results), the counts in
  // `counts`, the analyzer in `analyzer`, the pass in `phase` ("cache",
  // "records", "replay", "done"), in `current` the name of a record whose
  // replay has begun and not ended, in `refused` the names of records whose
  // replay failed while the run went on, and in `unread` (at the end) the
  // number of records passed over unread; a stopped run counts the records it
  // did not reach among these.
  // `onResult`, when given, is called after each result is added.
  function start(external, onEnd, onResult) {
    var analyzer = external.mjCommand("CREATEINSTANCE::LOGANA1.0");
    var cache = analyzer.cache;
    var run = { analyzer: analyzer, results: new Results(), counts: { cached: 0, replayed: 0 }, phase: "", current: null,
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
        var r = decode(key.slice(KEY_PREFIX.length), cache.get(key));
        if (!r) return;  // an older form: the record is replayed again
        known[key] = true;
        run.counts.cached += 1;
        run.results.add(r);
        if (onResult) onResult();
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
        current.dan = players[seat].dan;
        current.rate = players[seat].rate;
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
        current.place = BalvekTable.placement(owari, current.seat, current.kind.charAt(0) === "3" ? 3 : 4);
        current.score = owari[2 * current.seat] * 100;
        delete current.players;
        cache.set(KEY_PREFIX + current.key, encode(current), current.name);
        run.counts.replayed += 1;
        run.current = null;
        run.results.add(current);
        if (onResult) onResult();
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

  // Runs once per record and totals: plain loops over the store's arrays.
  function addTo(t, results, i) {
    var n = results.numbers, at = i * STRIDE, c;
    var place = n[at + F.place];
    t.games += 1;
    t.places[place - 1] += 1;
    t.placeSum += place;
    t.scoreSum += n[at + F.score];
    for (c = 0; c < COUNTS.length; ++c) t[COUNTS[c]] += n[at + AT_COUNTS + c];
    var from = i ? results.ends[2 * i - 1] : 0, yakuEnd = results.ends[2 * i], readyEnd = results.ends[2 * i + 1];
    var marks = results.marks;
    for (c = from; c < yakuEnd; ++c) t.yaku[marks[c]] = (t.yaku[marks[c]] || 0) + 1;
    for (c = yakuEnd; c < readyEnd; ++c) t.ready[marks[c]] += 1;
  }

  // The sums with the rates and averages that the table and charts show;
  // `brief` leaves out the yaku list (the table has no use for it).
  function finish(t, brief) {
    var readyRounds = 0, readyTurns = 0;
    for (var i = 1; i <= MAX_DRAWS; ++i) {
      readyRounds += t.ready[i];
      readyTurns += i * t.ready[i];
    }
    var yaku = brief ? null : Object.keys(t.yaku).map(function (id) {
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

  // Each owner's totals over a Results, brought up to date with the records
  // added since by update(): a refresh costs the new records, not all.
  // `kind` (an index of KINDS, or -1), `player` (a name, or "") and `cut`
  // (record names from `from` on and before `to`, where given; see
  // BalvekRange.cut) restrict the records counted. owners[o] is null for an
  // owner with no record counted, else { all, kinds: [totals or null by
  // kind], games: [indices] }.
  function Tally(results, kind, player, cut) {
    this.results = results;
    this.kind = kind === undefined ? -1 : kind;
    this.only = player || "";
    this.from = cut && cut.from || "";
    this.to = cut && cut.to || "";
    this.seen = 0;
    this.owners = [];
    this.kindsSeen = [false, false, false, false];
  }

  Tally.prototype.update = function () {
    var results = this.results, n = results.numbers, keys = results.keys, from = this.from, to = this.to;
    for (var i = this.seen; i < results.length; ++i) {
      var kind = n[i * STRIDE + F.kind], o = n[i * STRIDE + F.owner];
      if (this.kind >= 0 && kind !== this.kind) continue;
      if (this.only && results.owners[o] !== this.only) continue;
      if ((from && keys[i] < from) || (to && keys[i] >= to)) continue;
      var owner = this.owners[o];
      if (!owner) owner = this.owners[o] = { all: newTotals(), kinds: [null, null, null, null], games: [] };
      if (!owner.kinds[kind]) owner.kinds[kind] = newTotals();
      addTo(owner.all, results, i);
      addTo(owner.kinds[kind], results, i);
      owner.games.push(i);
      this.kindsSeen[kind] = true;
    }
    this.seen = results.length;
    return this;
  };

  // The kinds of game counted, in the order of KINDS.
  Tally.prototype.kinds = function () {
    var seen = this.kindsSeen;
    return KINDS.filter(function (k, i) { return seen[i]; });
  };

  // Owner o's figures: totals over all kinds and by kind, and the trends;
  // the history of every game, and by kind that of the kind's games.
  Tally.prototype.figures = function (o) {
    var owner = this.owners[o], kinds = {};
    var games = this.results.sortByTime(owner.games), histories = history(this.results, games);
    owner.kinds.forEach(function (t, k) {
      if (!t) return;
      kinds[KINDS[k]] = finish(t);
      kinds[KINDS[k]].history = histories.kinds[k];
    });
    return { name: this.results.owners[o], all: finish(owner.all), kinds: kinds,
             trend: trend(this.results, games, TREND_WINDOW), history: histories.all };
  };

  // [record name, dan, rate, place, final score] of each game of `games`
  // (record indices in order of time), all together and by kind.
  function history(results, games) {
    var n = results.numbers, keys = results.keys, all = [], kinds = [[], [], [], []];
    for (var i = 0; i < games.length; ++i) {
      var at = games[i] * STRIDE;
      var entry = [keys[games[i]], n[at + F.dan], n[at + F.rate], n[at + F.place], n[at + F.score]];
      all.push(entry);
      kinds[n[at + F.kind]].push(entry);
    }
    return { all: all, kinds: kinds };
  }

  // Placement, win and deal-in rate over the last `window` games at each
  // game of `games` (record indices in order of time).
  function trend(results, games, window) {
    var out = { window: window, placement: [], winRate: [], dealInRate: [] };
    var n = results.numbers;
    var place = 0, rounds = 0, wins = 0, dealIns = 0;
    for (var i = 0; i < games.length; ++i) {
      var at = games[i] * STRIDE;
      place += n[at + F.place]; rounds += n[at + F.rounds]; wins += n[at + F.wins]; dealIns += n[at + F.dealIns];
      if (i >= window) {
        var old = games[i - window] * STRIDE;
        place -= n[old + F.place]; rounds -= n[old + F.rounds]; wins -= n[old + F.wins];
        dealIns -= n[old + F.dealIns];
      }
      var count = Math.min(i + 1, window);
      out.placement.push(place / count);
      out.winRate.push(ratio(wins, rounds));
      out.dealInRate.push(ratio(dealIns, rounds));
    }
    return out;
  }

  // Every player over `results` (Results), restricted by `filter`
  // ({player: name, kind: one of KINDS, cut: see Tally}; empty or absent: no restriction),
  // most games first: { tally, owners: owner indices in that order }. A
  // player's figures are tally.figures(owner), made when asked for: a large
  // folder's figures need not all be held at once.
  function players(results, filter) {
    filter = filter || {};
    var tally = new Tally(results, filter.kind ? KINDS.indexOf(filter.kind) : -1, filter.player, filter.cut).update();
    var owners = [], names = results.owners;
    tally.owners.forEach(function (owner, o) { owners.push(o); });
    owners.sort(function (a, b) {
      return tally.owners[b].all.games - tally.owners[a].all.games ||
          (names[a] < names[b] ? -1 : names[a] > names[b] ? 1 : 0);
    });
    return { tally: tally, owners: owners,
             records: owners.reduce(function (n, o) { return n + tally.owners[o].all.games; }, 0) };
  }

  // The figures of every player (see players()).
  function figures(results, filter) {
    var all = players(results, filter);
    return { version: VERSION, records: all.records,
             players: all.owners.map(function (o) { return all.tally.figures(o); }) };
  }

  return { VERSION: VERSION, KEY_PREFIX: KEY_PREFIX, KINDS: KINDS, MAX_DRAWS: MAX_DRAWS,
           TREND_WINDOW: TREND_WINDOW, yakuName: yakuName, kindName: kindName, rankName: rankName, rankSummary: rankSummary, start: start, players: players,
           figures: figures,
           finish: finish, Results: Results, Tally: Tally };
})();
