// What a hand is worth: the situation of every win followed from the
// analyzer's events, the questions for the scorer (window.external.mjCalcAgari)
// and its answers. Shared by the replay viewer, the hand calculator and
// scripts/agari.js.
//
// The scorer's text: fields "name=value" separated by spaces, lists as
// comma-separated numbers: hai (the closed tiles, the winning tile among
// them), m (meld codes), machi (the winning tile; absent: the waits of a
// hand of 3n+1 tiles), who, from, oya, bakaze, dora, ura, type (the game
// type), honba, kyotaku, flags (riichi, double, ippatsu, haitei, houtei,
// rinshan, chankan, first), pao. Its answer is JSON: a win {agari, yaku:
// [[id, han]], yakuman, fu, han, points, limit, sc, fuParts}, or
// {syanten, waits: [{kind, ron, tsumo}]}.
var BalvekAgari = (function () {
  "use strict";

  var CHI = 0, PON = 1, NUKI = 2, ANKAN = 4, MINKAN = 5, CHAKAN = 6;
  var DISCARD = -1;  // in place of a meld type: the last event was a discard
  // Draws a round's live wall gives (the dead wall's 14 tiles apart, the
  // hands dealt): each kan or North set aside draws its replacement from the
  // dead wall, which takes one more tile from the live wall's end, so the
  // draws of a round never pass these.
  var WALL_DRAWS = { 4: 136 - 14 - 4 * 13, 3: 108 - 14 - 3 * 13 };

  function filled(seats, value) {
    var out = [];
    for (var s = 0; s < seats; ++s) out.push(value);
    return out;
  }

  // ---- the situation of a round ------------------------------------------------

  // Follows one game's rounds; `gameType` as the record's (bit 0x10: three
  // players). Feed it the discards, calls, riichi declarations and new dora
  // indicators of every round (sceneBegin, dahai, naki, reach, addDora);
  // win() then says what the scorer needs of each win. The draws are not
  // needed: each draw is followed by a discard but for those that win or
  // make a kan (or set a North aside), and a chi or a pon is a discard
  // without a draw, so the discards and calls count the draws. (Draws are
  // as many events as discards, and a run over a folder is quicker without.)
  function Situation(gameType, three) {
    this.gameType = gameType;
    this.three = three === undefined ? (gameType & 0x10) !== 0 : three;
    this.seats = this.three ? 3 : 4;
    this.round = -1;
  }

  Situation.prototype.sceneBegin = function (seed0, seed1, seed2, doraList) {
    var n = 4;
    this.round += 1;
    this.bakaze = Math.floor(seed0 / 4) % 4;
    this.oya = seed0 % 4;
    this.honba = seed1;
    this.sticks = seed2;     // riichi sticks on the table, those of this round once they are down
    this.dora = doraList ? Array.prototype.slice.call(doraList) : [];
    this.draws = 0;          // draws of the round but a winning one: discards less chi and pon, plus kans
                             // other than open ones and Norths (each draws a replacement before its discard)
    this.called = false;     // a call has been made in this round
    this.wins = 0;           // wins of the round so far (a double ron has two)
    this.stickDue = -1;      // the seat whose riichi stick goes down unless its discard wins
    // The last discard or call: its seat, tile and meld type (DISCARD for a discard).
    this.lastWho = -1;
    this.lastTile = -1;
    this.lastType = DISCARD;
    this.melds = [[], [], [], []];
    this.discards = filled(n, 0);
    this.riichi = filled(n, 0);     // 1: declared, its discard to come; 2: accepted
    this.double = filled(n, false);
    this.ippatsu = filled(n, false);
    this.beforeChakan = null;       // ippatsu as it was before the last added kan (which may be robbed)
    this.pao = filled(n, -1);
  };

  Situation.prototype.settleStick = function () {
    if (this.stickDue < 0) return;
    this.sticks += 1;
    this.stickDue = -1;
  };

  Situation.prototype.dahai = function (who, tile) {
    this.settleStick();
    if (this.riichi[who] === 1) {
      this.riichi[who] = 2;
      this.ippatsu[who] = true;
      this.stickDue = who;
    } else {
      this.ippatsu[who] = false;
    }
    this.discards[who] += 1;
    this.draws += 1;
    this.lastWho = who;
    this.lastTile = tile;
    this.lastType = DISCARD;
  };

  Situation.prototype.reach = function (who) {
    if (this.riichi[who]) return;
    this.riichi[who] = 1;
    this.double[who] = this.discards[who] === 0 && !this.called;
  };

  Situation.prototype.addDora = function (tile) { this.dora.push(tile); };

  // Whether the seat's open sets of one group (dragons, or winds) are
  // complete with this call: the seat that gave the last of them pays for
  // the yakuman they make.
  function completesGroup(melds, kind) {
    var first = kind >= 31 ? 31 : 27, size = kind >= 31 ? 3 : 4, kinds = {}, n = 0;
    melds.forEach(function (m) {
      var k = meldKind(m);
      if (k >= first && k < first + size && !kinds[k]) {
        kinds[k] = true;
        n += 1;
      }
    });
    return n === size;
  }

  Situation.prototype.naki = function (who, m, type, from, tiles) {
    this.settleStick();
    var melds = this.melds[who];
    if (type === CHAKAN) {
      this.beforeChakan = this.ippatsu.slice();
      var pon = melds.indexOf(m ^ 0x18);
      if (pon >= 0) melds[pon] = m;
    } else {
      melds.push(m);
    }
    if (type === PON || type === MINKAN) {
      var kind = tiles[0] >> 2;
      if (kind >= 27 && completesGroup(melds, kind)) this.pao[who] = (who + from) % 4;
    }
    if (type === CHI || type === PON) this.draws -= 1;
    else if (type !== MINKAN) this.draws += 1;
    this.called = true;
    for (var s = 0; s < this.ippatsu.length; ++s) this.ippatsu[s] = false;
    this.lastWho = who;
    this.lastTile = tiles[0];
    this.lastType = type;
  };

  // What the scorer needs of a win of `who` on a tile of `from` (a draw when
  // equal): `closed` the winner's closed tiles in the hand object's order
  // (on a draw the tile drawn is the last; a claimed tile is not among
  // them), `ura` the ura indicators. Call it once per win, in the record's
  // order: the honba and the riichi sticks go to the first winner of a discard.
  Situation.prototype.win = function (who, from, closed, ura) {
    var tsumo = who === from, lastType = this.lastType, discard = lastType === DISCARD && this.lastWho >= 0;
    var machi = tsumo ? closed[closed.length - 1] : this.lastTile;
    var robbed = !tsumo && lastType !== DISCARD;
    // A riichi discard that is claimed puts no stick down; one that is not, does.
    if (tsumo || from !== this.stickDue || !discard) this.settleStick();
    this.stickDue = -1;
    var flags = [];
    if (this.riichi[who] === 2) flags.push(this.double[who] ? "double" : "riichi");
    var ippatsu = robbed && lastType === CHAKAN && this.beforeChakan ? this.beforeChakan : this.ippatsu;
    if (this.riichi[who] === 2 && ippatsu[who]) flags.push("ippatsu");
    var afterKan = tsumo && this.lastWho === who && lastType !== DISCARD && lastType !== CHI && lastType !== PON;
    var lastTile = this.draws + (tsumo ? 1 : 0) >= WALL_DRAWS[this.seats];
    if (afterKan) flags.push("rinshan");
    else if (tsumo && lastTile) flags.push("haitei");
    if (!tsumo && lastTile && discard) flags.push("houtei");
    if (robbed) flags.push("chankan");
    if (tsumo && !this.called && this.discards[who] === 0) flags.push("first");
    // The honba and the sticks are paid to the first winner of a discard alone.
    var first = this.wins === 0;
    this.wins += 1;
    var hai = Array.prototype.slice.call(closed);
    if (!tsumo) hai.push(machi);
    var q = { hai: hai, m: this.melds[who].slice(), machi: machi, who: who, from: from, oya: this.oya,
              bakaze: this.bakaze, dora: this.dora.slice(), type: this.gameType, honba: first ? this.honba : 0,
              kyotaku: first ? this.sticks : 0, flags: flags };
    if (ura && ura.length && this.riichi[who] === 2) q.ura = Array.prototype.slice.call(ura);
    if (this.pao[who] >= 0 && this.pao[who] !== who) q.pao = this.pao[who];
    return q;
  };

  // The waits question of a seat's ready hand (3n+1 closed tiles) as the
  // round stands: its riichi counts when declared.
  Situation.prototype.waits = function (who, closed) {
    var q = { hai: Array.prototype.slice.call(closed), m: this.melds[who].slice(), who: who, oya: this.oya,
              bakaze: this.bakaze, dora: this.dora.slice(), type: this.gameType, honba: this.honba,
              kyotaku: this.sticks, flags: [] };
    if (this.riichi[who]) q.flags.push(this.double[who] ? "double" : "riichi");
    return q;
  };

  // ---- following the analyzer ------------------------------------------------------

  function wrap(options, name, feed) {
    var own = options[name];
    options[name] = own ? function () {
      feed.apply(null, arguments);
      return own.apply(this, arguments);
    } : feed;
  }

  // Feeds a Situation from the analyzer's callbacks of `options`, each
  // before the options' own callback (those they lack are added). At each
  // OnAgari the win's question is in `question` of the object returned
  // (read by the options' own OnAgari); `situation` is the record's.
  function follow(options) {
    var state = { situation: null, players: null, question: null };
    wrap(options, "OnLogBegin", function (info, players) {
      state.players = players;
      state.situation = new Situation(info.wGameType, (info.wGameType & 0x10) !== 0);
    });
    wrap(options, "OnSceneBegin", function (s0, s1, s2, s3, s4, doraList) {
      var sit = state.situation;
      // The fourth seat of a three-player game is dealt no hand.
      if (sit.round < 0 && !sit.three && !state.players[3].tehai.length) {
        sit.three = true;
        sit.seats = 3;
      }
      sit.sceneBegin(s0, s1, s2, doraList);
    });
    wrap(options, "OnDahai", function (who, tile) { state.situation.dahai(who, tile); });
    wrap(options, "OnNaki", function (who, m, type, from, t0) { state.situation.naki(who, m, type, from, [t0]); });
    wrap(options, "OnReach", function (who) { state.situation.reach(who); });
    wrap(options, "OnDora", function (tile) { state.situation.addDora(tile); });
    wrap(options, "OnAgari", function (who, fu, points, limit, yaku, yakuExtra, ura, sc, pao, from) {
      state.question = state.situation.win(who, from, state.players[who].tehai.toArray(), ura);
    });
    return state;
  }

  // ---- the scorer's text ---------------------------------------------------------

  var FIELDS = ["hai", "m", "machi", "who", "from", "oya", "bakaze", "dora", "ura", "type", "honba", "kyotaku",
                "flags", "pao"];

  // The question as the scorer reads it; empty lists are left out.
  function text(q) {
    var out = "";
    for (var i = 0; i < FIELDS.length; ++i) {
      var v = q[FIELDS[i]];
      if (v === undefined || v === null || (Array.isArray(v) && !v.length)) continue;
      out += (out ? " " : "") + FIELDS[i] + "=" + v;  // a list joins with commas
    }
    return out;
  }

  // A hand that does not win answers as a win of nothing; so does one the
  // scorer refuses (a record's impossible hand), with the scorer's message
  // in `error`.
  function ask(external, q) {
    var a;
    try {
      a = JSON.parse(String(external.mjCalcAgari(text(q))));
    } catch (e) {
      a = { agari: false, error: String(e.message || e) };
    }
    if (a.agari === false) {
      return { agari: false, yaku: [], yakuman: [], fu: 0, han: 0, points: 0, limit: 0, sc: [0, 0, 0, 0],
               fuParts: [], error: a.error };
    }
    return a;
  }

  // ---- meld codes ------------------------------------------------------------------

  // The kind of a meld code's tiles (the lowest kind of a sequence).
  function meldKind(m) {
    if (m & 0x4) {
      var q = Math.floor((m >> 10) / 3);
      return Math.floor(q / 7) * 9 + q % 7;
    }
    if (m & 0x18) return Math.floor((m >> 9) / 3);
    return (m >> 8) >> 2;
  }

  // ---- a win beside the record's ---------------------------------------------------

  // The record's own result from OnAgari's values: {fu, points, limit, yaku:
  // [[id, han]] with han above zero, yakuman, sc (points)}.
  function recorded(fu, points, limit, yaku, yakuExtra, sc) {
    var out = { fu: fu, points: points, limit: limit, yaku: [], yakuman: Array.prototype.slice.call(yakuExtra || []),
                sc: [0, 0, 0, 0] };
    for (var i = 0; i + 1 < yaku.length; i += 2) if (yaku[i + 1] > 0) out.yaku.push([yaku[i], yaku[i + 1]]);
    for (var s = 0; s < 4 && 2 * s + 1 < sc.length; ++s) out.sc[s] = Math.round(sc[2 * s + 1] * 100);
    return out;
  }

  // Lists of [id, han] pairs, or of ids, equal whatever their order.
  function samePairs(a, b) {
    if (a.length !== b.length) return false;
    for (var i = 0; i < a.length; ++i) {
      var j = 0;
      while (j < b.length && (b[j][0] !== a[i][0] || b[j][1] !== a[i][1])) ++j;
      if (j === b.length) return false;
    }
    return true;
  }
  function sameIds(a, b) {
    return a.length === b.length && a.slice().sort().join() === b.slice().sort().join();
  }

  // The names of the figures where two results differ: "agari", "yaku",
  // "yakuman", "fu", "points", "limit", "sc"; empty when they agree.
  function differences(ours, theirs) {
    var out = [];
    if (!ours.agari) return ["agari"];
    if (!samePairs(ours.yaku, theirs.yaku)) out.push("yaku");
    if (!sameIds(ours.yakuman, theirs.yakuman)) out.push("yakuman");
    if (ours.fu !== theirs.fu) out.push("fu");
    if (ours.points !== theirs.points) out.push("points");
    if (ours.limit !== theirs.limit) out.push("limit");
    for (var s = 0; s < 4; ++s) if (ours.sc[s] !== theirs.sc[s]) return out.concat(["sc"]);
    return out;
  }

  // ---- what a win pays -------------------------------------------------------------

  // Whether an answer is a win that pays: one with a yaku or a yakuman.
  function pays(a) { return !!a.agari && (a.han > 0 || a.yakuman.length > 0); }

  // What the others pay a win of `who` off `from` (a draw when equal), from
  // the answer's score changes: {total, ron} on a claim, {total, dealer,
  // others} on a draw (`dealer` absent when the winner deals).
  function payments(answer, who, from, oya, seats) {
    var out = { total: answer.sc[who] };
    if (from !== who) {
      out.ron = -answer.sc[from];
      return out;
    }
    for (var seat = 0; seat < seats; ++seat) {
      if (seat === who) continue;
      if (seat === oya) out.dealer = -answer.sc[seat];
      else out.others = -answer.sc[seat];
    }
    return out;
  }

  // The texts of a win (need l10n.js and, for the fu parts, tiles.js):
  // what it pays ("mangan 8000 points (2000 / 4000)"), and one fu part.
  function valueText(answer, pay) {
    if (!pays(answer)) return L10n.text("hand.noYaku");
    var paid = pay.ron !== undefined ? String(pay.ron) : pay.dealer === undefined ?
        L10n.text("hand.payAll", pay.others) : L10n.text("hand.payEach", pay.others, pay.dealer);
    return (answer.limit ? L10n.text("hand.limit." + answer.limit) + " " : "") +
           L10n.text("hand.points", answer.points) + " (" + paid + ")";
  }

  // One wait in short: "3m: 2000 / 2700" (its points claimed / drawn).
  function waitText(w) {
    var points = function (a) { return pays(a) ? String(a.points) : L10n.text("hand.noYaku"); };
    return L10n.text("hand.waitValue", BalvekTiles.kindLabel(w.kind), points(w.ron), points(w.tsumo));
  }

  function fuPartText(part) {
    var name = L10n.text("hand.fu." + part[0]);
    if (part.length > 2) name += " " + BalvekTiles.kindLabel(part[2]);
    return L10n.text("hand.fuPart", name, part[1]);
  }

  // The value of a ready hand's best wait: the one paying most on a claim,
  // then on a draw; null when no wait pays.
  function bestWait(waits) {
    var best = null;
    (waits || []).forEach(function (w) {
      if (!pays(w.ron) && !pays(w.tsumo)) return;
      if (!best || w.ron.points > best.ron.points ||
          (w.ron.points === best.ron.points && w.tsumo.points > best.tsumo.points)) best = w;
    });
    return best;
  }

  return { Situation: Situation, follow: follow, text: text, ask: ask, recorded: recorded, differences: differences,
           bestWait: bestWait, pays: pays, payments: payments, valueText: valueText, waitText: waitText,
           fuPartText: fuPartText,
           meldKind: meldKind, WALL_DRAWS: WALL_DRAWS,
           CHI: CHI, PON: PON, NUKI: NUKI, ANKAN: ANKAN, MINKAN: MINKAN, CHAKAN: CHAKAN };
})();
