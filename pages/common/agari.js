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
// rinshan, chankan, tenhou), pao. Its answer is JSON: a win {agari, yaku:
// [[id, han]], yakuman, fu, han, points, limit, sc, fuParts}, or
// {syanten, waits: [{kind, ron, tsumo}]}.
var BalvekAgari = (function () {
  "use strict";

  var CHI = 0, PON = 1, NUKI = 2, ANKAN = 4, MINKAN = 5, CHAKAN = 6;
  // Draws a round's live wall gives (the dead wall's 14 tiles apart, the
  // hands dealt): each kan or North set aside draws its replacement from the
  // dead wall, which takes one more tile from the live wall's end, so the
  // draws of a round never pass these.
  var WALL_DRAWS = { 4: 136 - 14 - 4 * 13, 3: 108 - 14 - 3 * 13 };

  function isKan(type) { return type === ANKAN || type === MINKAN || type === CHAKAN; }

  function filled(seats, value) {
    var out = [];
    for (var s = 0; s < seats; ++s) out.push(value);
    return out;
  }

  // ---- the situation of a round ------------------------------------------------

  // Follows one game's rounds; `gameType` as the record's (bit 0x10: three
  // players). Feed it every event (sceneBegin, tsumo, dahai, naki, reach,
  // dora); win() then says what the scorer needs of each win.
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
    this.draws = 0;          // draws of the round, replacements after a kan included
    this.called = false;     // a call has been made in this round
    this.wins = 0;           // wins of the round so far (a double ron has two)
    this.stickDue = -1;      // the seat whose riichi stick goes down unless its discard wins
    this.last = null;        // the last draw, discard or call: {what, who, tile, type}
    this.melds = [[], [], [], []];
    this.discards = filled(n, 0);
    this.riichi = filled(n, 0);     // 1: declared, its discard to come; 2: accepted
    this.double = filled(n, false);
    this.ippatsu = filled(n, false);
    this.beforeChakan = null;       // ippatsu as it was before the last added kan (which may be robbed)
    this.afterKan = filled(n, false);
    this.drawn = filled(n, -1);
    this.rinshan = filled(n, false);  // the seat's last draw came from the dead wall
    this.pao = filled(n, -1);
  };

  Situation.prototype.settleStick = function () {
    if (this.stickDue < 0) return;
    this.sticks += 1;
    this.stickDue = -1;
  };

  Situation.prototype.tsumo = function (who, tile) {
    this.settleStick();
    this.draws += 1;
    this.drawn[who] = tile;
    this.rinshan[who] = this.afterKan[who];
    this.afterKan[who] = false;
    this.last = { what: "tsumo", who: who, tile: tile };
  };

  Situation.prototype.dahai = function (who, tile) {
    if (this.riichi[who] === 1) {
      this.riichi[who] = 2;
      this.ippatsu[who] = true;
      this.stickDue = who;
    } else {
      this.ippatsu[who] = false;
    }
    this.discards[who] += 1;
    this.last = { what: "dahai", who: who, tile: tile };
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
    if (isKan(type) || type === NUKI) this.afterKan[who] = true;
    this.called = true;
    for (var s = 0; s < this.ippatsu.length; ++s) this.ippatsu[s] = false;
    this.last = { what: "naki", who: who, tile: tiles[0], type: type };
  };

  // What the scorer needs of a win of `who` on a tile of `from` (a draw when
  // equal): `closed` the winner's closed tiles as the hand holds them (with
  // the tile drawn; without the tile claimed), `ura` the ura indicators.
  // Call it once per win, in the record's order: the honba and the riichi
  // sticks go to the first winner of a discard.
  Situation.prototype.win = function (who, from, closed, ura) {
    var tsumo = who === from, last = this.last || { what: "", tile: -1 };
    var machi = tsumo ? this.drawn[who] : last.tile;
    var robbed = !tsumo && last.what === "naki";
    var flags = [];
    if (this.riichi[who] === 2) flags.push(this.double[who] ? "double" : "riichi");
    var ippatsu = robbed && last.type === CHAKAN && this.beforeChakan ? this.beforeChakan : this.ippatsu;
    if (this.riichi[who] === 2 && ippatsu[who]) flags.push("ippatsu");
    var lastTile = this.draws >= WALL_DRAWS[this.seats];
    if (tsumo && this.rinshan[who]) flags.push("rinshan");
    else if (tsumo && lastTile) flags.push("haitei");
    if (!tsumo && lastTile && last.what === "dahai") flags.push("houtei");
    if (robbed) flags.push("chankan");
    if (tsumo && !this.called && this.discards[who] === 0) flags.push("tenhou");
    // A riichi discard that is claimed puts no stick down.
    this.stickDue = -1;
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
    wrap(options, "OnTsumo", function (who, tile) { state.situation.tsumo(who, tile); });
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
    var parts = [];
    FIELDS.forEach(function (name) {
      var v = q[name];
      if (v === undefined || v === null) return;
      if (Array.isArray(v)) {
        if (!v.length) return;
        v = v.join(",");
      }
      parts.push(name + "=" + v);
    });
    return parts.join(" ");
  }

  // A hand that does not win answers as a win of nothing.
  function ask(external, q) {
    var a = JSON.parse(String(external.mjCalcAgari(text(q))));
    if (a.agari === false) {
      return { agari: false, yaku: [], yakuman: [], fu: 0, han: 0, points: 0, limit: 0, sc: [0, 0, 0, 0],
               fuParts: [] };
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

  function byId(a, b) { return a[0] - b[0]; }
  function sortedPairs(list) { return list.map(function (p) { return [p[0], p[1]]; }).sort(byId); }
  function sortedIds(list) { return list.slice().sort(function (a, b) { return a - b; }); }

  // The names of the figures where two results differ: "yaku", "yakuman",
  // "fu", "points", "limit", "sc"; empty when they agree.
  function differences(ours, theirs) {
    var out = [];
    if (!ours.agari) return ["agari"];
    if (JSON.stringify(sortedPairs(ours.yaku)) !== JSON.stringify(sortedPairs(theirs.yaku))) out.push("yaku");
    if (sortedIds(ours.yakuman).join() !== sortedIds(theirs.yakuman).join()) out.push("yakuman");
    ["fu", "points", "limit"].forEach(function (f) { if (ours[f] !== theirs[f]) out.push(f); });
    if (ours.sc.join() !== theirs.sc.join()) out.push("sc");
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
           bestWait: bestWait, pays: pays, payments: payments, valueText: valueText, fuPartText: fuPartText,
           meldKind: meldKind, WALL_DRAWS: WALL_DRAWS,
           CHI: CHI, PON: PON, NUKI: NUKI, ANKAN: ANKAN, MINKAN: MINKAN, CHAKAN: CHAKAN };
})();
