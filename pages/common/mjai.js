// A game record as mjai events, the log of JSON objects, one a line, that
// the open mahjong AIs and their reviewers read. Shared by the replay
// viewer's export and scripts/mjai.js. Needs l10n.js and tiles.js.
//
// The events follow the analyzer's, in the order of play:
//   start_game, then per round start_kyoku ... end_kyoku, then end_game;
//   tsumo, dahai (tsumogiri: the tile just drawn), chi, pon, daiminkan,
//   kakan, ankan, dora (where the record turns the indicator), reach before
//   the riichi discard and reach_accepted once its stick is paid, one hora
//   per winner and ryukyoku.
// Each event carries only the fields the format names, so that a strict
// reader takes every line. Tiles are "1m".."9s", the honours E S W N P F C,
// a red five "5mr", "5pr", "5sr"; scores and deltas are in points. The
// format has four seats: a three-player game is refused.
var BalvekMjai = (function () {
  "use strict";

  var SUITS = ["m", "p", "s"];
  var HONORS = ["E", "S", "W", "N", "P", "F", "C"];
  var WINDS = ["E", "S", "W", "N"];
  var CHI = 0, PON = 1, ANKAN = 4, MINKAN = 5, CHAKAN = 6;

  function isThree(gameType) { return (gameType & 0x10) !== 0; }

  // The names of the 136 tile ids, with and without red fives.
  function names(red) {
    var out = [];
    for (var id = 0; id < 136; ++id) {
      var kind = id >> 2;
      out.push(kind >= 27 ? HONORS[kind - 27] : (kind % 9 + 1) + SUITS[Math.floor(kind / 9)] +
               (red && BalvekTiles.isRed(id, 0) ? "r" : ""));
    }
    return out;
  }
  var WITH_RED = names(true), WITHOUT_RED = names(false);

  function tileNames(gameType) { return BalvekTiles.isRed(16, gameType) ? WITH_RED : WITHOUT_RED; }

  // The draws and discards, nine events in ten, as ready lines: one for each
  // seat, tile id and (discards) tsumogiri, made once.
  function lines(tiles) {
    var out = { tsumo: [], dahai: [] };
    for (var who = 0; who < 4; ++who) {
      for (var id = 0; id < 136; ++id) {
        var head = '","actor":' + who + ',"pai":"' + tiles[id] + '"';
        out.tsumo.push('{"type":"tsumo' + head + "}\n");
        out.dahai.push('{"type":"dahai' + head + ',"tsumogiri":false}\n',
                       '{"type":"dahai' + head + ',"tsumogiri":true}\n');
      }
    }
    return out;
  }
  var LINES_WITH_RED = null, LINES_WITHOUT_RED = null;

  function linesOf(gameType) {
    if (BalvekTiles.isRed(16, gameType)) return LINES_WITH_RED || (LINES_WITH_RED = lines(WITH_RED));
    return LINES_WITHOUT_RED || (LINES_WITHOUT_RED = lines(WITHOUT_RED));
  }

  function pai(id, gameType) { return tileNames(gameType)[id]; }

  // 1m..9s, honours last; a red five after the plain fives of its kind.
  function order(red) {
    var rank = [];
    for (var id = 0; id < 136; ++id) rank.push(2 * (id >> 2) + (red && BalvekTiles.isRed(id, 0) ? 1 : 0));
    return function (a, b) { return rank[a] - rank[b]; };
  }
  var BY_KIND_RED = order(true), BY_KIND = order(false);

  // ---- one record ----------------------------------------------------------------

  // Follows one record's events and writes them as mjai lines. `refused`
  // holds the reason when the record cannot be written; its events are then
  // passed over.
  function Game(info, players) {
    this.name = String(info.filetw);
    this.gameType = info.wGameType;
    this.players = players;
    this.tiles = tileNames(this.gameType);
    this.ready = linesOf(this.gameType);
    this.sorted = BalvekTiles.isRed(16, this.gameType) ? BY_KIND_RED : BY_KIND;
    this.rounds = [];     // the text of each round ended (the first with start_game)
    this.lines = [];      // the events since, each line ended
    this.refused = null;
    this.drawn = -1;      // the tile just drawn, until the discard or a call
    this.riichi = [false, false, false, false];
    this.declaring = -1;  // the seat whose riichi discard is to come
    this.staked = -1;     // the seat whose riichi discard is made and whose stick is due
    this.stakeTen = 0;    // that seat's score (hundreds) before the stick
    if (isThree(this.gameType)) {
      this.refuse(L10n.text("mjai.threePlayers", this.name));
      return;
    }
    var n = [];
    for (var s = 0; s < 4; ++s) n.push(String(players[s].un));
    this.lines.push('{"type":"start_game","names":' + JSON.stringify(n) + "}\n");
  }

  Game.prototype.refuse = function (message) {
    if (this.refused === null) this.refused = message;
    this.rounds = [];
    this.lines = [];
  };

  Game.prototype.list = function (ids) {
    var out = [];
    for (var i = 0; i < ids.length; ++i) out.push(this.tiles[ids[i]]);
    return JSON.stringify(out);
  };

  Game.prototype.sortedList = function (ids) { return this.list(Array.prototype.slice.call(ids).sort(this.sorted)); };

  // The riichi stick is paid (the record lowers the score) right after the
  // discard unless that discard wins a hand: reach_accepted then comes
  // before the next event.
  Game.prototype.settle = function () {
    if (this.staked < 0) return;
    if (this.players[this.staked].ten < this.stakeTen) {
      this.lines.push('{"type":"reach_accepted","actor":' + this.staked + "}\n");
      this.staked = -1;
    }
  };

  Game.prototype.sceneBegin = function (seed0, seed1, seed2, doraList) {
    if (this.refused !== null) return;
    var scores = [], hands = [];
    for (var s = 0; s < 4; ++s) {
      var hand = this.players[s].tehai;
      if (!hand.length) return this.refuse(L10n.text("mjai.threePlayers", this.name));
      hands.push(this.sortedList(hand.toArray()));
      scores.push(this.players[s].ten * 100);
      this.riichi[s] = false;
    }
    this.drawn = this.declaring = this.staked = -1;
    this.lines.push('{"type":"start_kyoku","bakaze":"' + WINDS[Math.floor(seed0 / 4) % 4] + '","kyoku":' +
                    (seed0 % 4 + 1) + ',"honba":' + seed1 + ',"kyotaku":' + seed2 + ',"oya":' + seed0 % 4 +
                    ',"dora_marker":"' + this.tiles[doraList[0]] + '","scores":' + JSON.stringify(scores) +
                    ',"tehais":[' + hands.join(",") + "]}\n");
  };

  Game.prototype.tsumo = function (who, tile) {
    if (this.refused !== null) return;
    this.settle();
    this.drawn = tile;
    this.lines.push(this.ready.tsumo[who * 136 + tile]);
  };

  Game.prototype.dahai = function (who, tile) {
    if (this.refused !== null) return;
    this.lines.push(this.ready.dahai[(who * 136 + tile) * 2 + (tile === this.drawn ? 1 : 0)]);
    this.drawn = -1;
    if (this.declaring === who) {
      this.declaring = -1;
      this.staked = who;
      this.stakeTen = this.players[who].ten;
    }
  };

  Game.prototype.reach = function (who) {
    if (this.refused !== null) return;
    this.settle();
    this.declaring = who;
    this.riichi[who] = true;
    this.lines.push('{"type":"reach","actor":' + who + "}\n");
  };

  // t: the meld's tiles as the hand gives them, the called or added one first.
  Game.prototype.naki = function (who, type, from, t) {
    if (this.refused !== null) return;
    this.settle();
    this.drawn = -1;
    var head = '","actor":' + who;
    if (type === CHI || type === PON || type === MINKAN) {
      this.lines.push('{"type":"' + (type === CHI ? "chi" : type === PON ? "pon" : "daiminkan") + head +
                      ',"target":' + (who + from) % 4 + ',"pai":"' + this.tiles[t[0]] + '","consumed":' +
                      this.sortedList(type === MINKAN ? [t[1], t[2], t[3]] : [t[1], t[2]]) + "}\n");
    } else if (type === CHAKAN) {
      this.lines.push('{"type":"kakan' + head + ',"pai":"' + this.tiles[t[0]] + '","consumed":' +
                      this.sortedList([t[1], t[2], t[3]]) + "}\n");
    } else if (type === ANKAN) {
      this.lines.push('{"type":"ankan' + head + ',"consumed":' + this.sortedList(t) + "}\n");
    } else {
      // A tile set aside belongs to the three-player game.
      this.refuse(L10n.text("mjai.threePlayers", this.name));
    }
  };

  Game.prototype.dora = function (tile) {
    if (this.refused !== null) return;
    this.settle();
    this.lines.push('{"type":"dora","dora_marker":"' + this.tiles[tile] + '"}\n');
  };

  // sc: score and change (hundreds) of each seat in turn.
  function deltas(sc) {
    return "[" + Math.round(sc[1] * 100) + "," + Math.round(sc[3] * 100) + "," + Math.round(sc[5] * 100) + "," +
           Math.round(sc[7] * 100) + "]";
  }

  Game.prototype.agari = function (who, from, ura, sc) {
    if (this.refused !== null) return;
    this.settle();
    this.lines.push('{"type":"hora","actor":' + who + ',"target":' + from + ',"deltas":' + deltas(sc) +
                    (this.riichi[who] ? ',"ura_markers":' + this.list(ura) : "") + "}\n");
  };

  Game.prototype.ryuukyoku = function (sc) {
    if (this.refused !== null) return;
    this.settle();
    this.lines.push('{"type":"ryukyoku","deltas":' + deltas(sc) + "}\n");
  };

  Game.prototype.sceneEnd = function () {
    if (this.refused !== null) return;
    this.settle();
    this.staked = -1;
    // A round's text apart: the output is made of pieces of a few
    // kilobytes, which the engine hands on without large blocks of memory.
    this.lines.push('{"type":"end_kyoku"}');
    this.rounds.push(this.lines.join(""));
    this.lines = [];
  };

  // The whole game as pieces of lines, a round's (the first from
  // start_game, the last to end_game) a piece, without the last line's end.
  Game.prototype.end = function () {
    if (this.refused !== null) return null;
    this.lines.push('{"type":"end_game"}');
    this.rounds.push(this.lines.join(""));
    return this.rounds;
  };

  // ---- a run -----------------------------------------------------------------------

  // Runs an analysis over the record folder, or over the record `only`, and
  // hands each game on as it ends: hooks.game(name, pieces) with the game's
  // events (Game.end), hooks.refused(name, message) for a record not written (a
  // three-player game, or one the replay refused), hooks.end(counts) at the
  // end with {written, refused}. Three-player records are refused by their
  // name's game type before any replay.
  function run(external, hooks, only) {
    var analyzer = external.mjCommand("CREATEINSTANCE::LOGANA1.0");
    var game = null;
    var counts = { written: 0, refused: 0 };
    function refused(name, message) {
      counts.refused += 1;
      if (hooks.refused) hooks.refused(name, message);
    }
    function unfinished() {
      if (game) refused(game.name, L10n.text("mjai.unreadable", game.name));
      game = null;
    }
    var options = {
      Array: Array,
      sortAs: "CTimeAscent",
      OnEnumLog: function (info) {
        var name = String(info.filetw);
        if (only !== undefined && only !== null && name !== only) return false;
        if (isThree(info.wGameType)) {
          refused(name, L10n.text("mjai.threePlayers", name));
          return false;
        }
        return true;
      },
      OnLogBegin: function (info, players) {
        unfinished();
        game = new Game(info, players);
      },
      OnSceneBegin: function (s0, s1, s2, s3, s4, doraList) { game.sceneBegin(s0, s1, s2, doraList); },
      OnTsumo: function (who, tile) { game.tsumo(who, tile); },
      OnDahai: function (who, tile) { game.dahai(who, tile); },
      OnNaki: function (who, m, type, from, t0, t1, t2, t3) { game.naki(who, type, from, [t0, t1, t2, t3]); },
      OnDora: function (tile) { game.dora(tile); },
      OnReach: function (who) { game.reach(who); },
      OnAgari: function (who, fu, points, limit, yaku, yakuExtra, ura, sc, pao, from) { game.agari(who, from, ura, sc); },
      OnRyuukyoku: function (type, sc) { game.ryuukyoku(sc); },
      OnSceneEnd: function () { game.sceneEnd(); },
      OnLogEnd: function () {
        var done = game, pieces = done.end();
        game = null;
        if (pieces === null) return refused(done.name, done.refused);
        counts.written += 1;
        if (hooks.game) hooks.game(done.name, pieces);
      },
      OnAnalyzeEnd: function () {
        unfinished();
        if (hooks.end) hooks.end(counts);
      }
    };
    // One record: only records of its name's game type are enumerated.
    var type = only ? parseInt(only.slice(13, 17), 16) : NaN;
    if (only && only.slice(10, 13) === "gm-" && !isNaN(type)) {
      options.enumMatchMask = 0xFFFF;
      options.enumMatch = type;
    }
    analyzer.analyze(options);
    return analyzer;
  }

  // The viewer's export: the record `name` replayed into its events and
  // saved through the file object where the player chooses. The file object
  // writes UTF-8 and offers the extensions .txt and .html alone, so the
  // dialog's title names the file the player may give (NAME.json).
  // done(message, saved): the text to show (empty when the player cancels)
  // and whether a file was written.
  function save(external, name, done) {
    var events = null, why = null;
    var hooks = {
      game: function (n, pieces) { events = pieces.join("\n") + "\n"; },
      refused: function (n, message) { why = message; },
      end: function () {
        if (events === null) return done(why || L10n.text("mjai.notFound", name), false);
        // The dialog waits for the player: not inside the analyzer's call.
        setTimeout(function () { write(external, name, events, done); }, 0);
      }
    };
    try {
      run(external, hooks, name);
    } catch (e) {
      done(L10n.text("mjai.notSaved", e.message), false);
    }
  }

  function write(external, name, events, done) {
    var file = external.mjCommand("CREATEINSTANCE::FILE1.0");
    try {
      if (!file.open("default", ".txt", L10n.text("mjai.saveTitle", name + ".json"))) return done("", false);
      file.write(events);
      file.close();
      done(L10n.text("mjai.saved", events.split("\n").length - 1), true);
    } catch (e) {
      file.close();
      done(L10n.text("mjai.notSaved", e.message), false);
    }
  }

  return { pai: pai, Game: Game, run: run, save: save, isThree: isThree };
})();
