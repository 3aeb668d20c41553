// The table of one game as the analyzer's events build it: every seat's
// closed hand, discards and melds, the dora indicators, the scores, the round
// and its sticks, whose turn it is, and each round's result. The replay viewer
// takes a copy of it at every step; the discard review reads the hands and
// the tiles each seat can see.
//
// Tile ids are 0..135 (kind = id >> 2). A round's hands come from the hand
// objects at OnSceneBegin (toArray); every later change follows the events.
// A seat whose hand is given as null is not followed (the review needs only
// the owner's).
var BalvekTable = (function () {
  "use strict";

  var CHI = 0, PON = 1, NUKI = 2, ANKAN = 4, MINKAN = 5, CHAKAN = 6;

  function Table(seats) {
    this.seats = seats;  // 3 or 4 seats dealt a hand
    this.round = -1;     // rounds begun so far, less one
    this.hands = [[], [], [], []];
    this.discards = [[], [], [], []];
    this.melds = [[], [], [], []];
    this.dora = [];
    this.scores = [0, 0, 0, 0];
    this.riichi = [false, false, false, false];
    this.scene = { seed: 0, honba: 0, sticks: 0 };
    this.dealer = -1;
    this.turn = -1;
    this.drawn = -1;     // the tile drawn last, while it is in the hand of `turn`
    this.results = [];   // the wins and the draw that ended the round
    this.last = null;    // what the last event did: {what, who, tile}
    this.seenIds = new Uint8Array(136);
    this.seenKinds = new Uint8Array(34);
    this.declaring = -1; // the seat whose riichi discard is still to come
    this.stickDue = -1;  // the seat whose riichi stick goes down unless the discard wins a hand
  }

  // Discards, melds and dora indicators are seen by every seat; each tile
  // id counts once.
  Table.prototype.see = function (id) {
    if (id < 0 || id > 135 || this.seenIds[id]) return;
    this.seenIds[id] = 1;
    this.seenKinds[id >> 2] += 1;
  };

  function remove(hand, id) {
    if (!hand) return;
    var at = hand.indexOf(id);
    if (at >= 0) hand.splice(at, 1);
  }

  Table.prototype.settleStick = function (winning) {
    if (this.stickDue < 0) return;
    if (!winning) {
      this.scores[this.stickDue] -= 1000;
      this.scene.sticks += 1;
    }
    this.stickDue = -1;
  };

  // `hands`: the four hands' tile ids, or null for a seat not followed;
  // `scores`: the four scores in points.
  Table.prototype.sceneBegin = function (seed0, seed1, seed2, doraList, hands, scores) {
    this.round += 1;
    this.scene = { seed: seed0, honba: seed1, sticks: seed2 };
    for (var s = 0; s < 4; ++s) {
      this.hands[s] = hands[s] ? hands[s].slice() : null;
      this.discards[s] = [];
      this.melds[s] = [];
      this.riichi[s] = false;
      this.scores[s] = scores[s];
    }
    this.seenIds = new Uint8Array(136);
    this.seenKinds = new Uint8Array(34);
    this.dora = [];
    for (var i = 0; i < doraList.length; ++i) this.addDora(doraList[i]);
    this.dealer = -1;
    this.turn = -1;
    this.drawn = -1;
    this.results = [];
    this.declaring = -1;
    this.stickDue = -1;
    this.last = { what: "begin", who: -1, tile: -1 };
  };

  Table.prototype.addDora = function (id) {
    this.dora.push(id);
    this.see(id);
  };

  Table.prototype.tsumo = function (who, id) {
    this.settleStick(false);
    if (this.dealer < 0) this.dealer = who;
    if (this.hands[who]) this.hands[who].push(id);
    this.turn = who;
    this.drawn = id;
    this.last = { what: "tsumo", who: who, tile: id };
  };

  Table.prototype.dahai = function (who, id) {
    remove(this.hands[who], id);
    var sideways = this.declaring === who;
    if (sideways) {
      this.declaring = -1;
      this.riichi[who] = true;
      this.stickDue = who;
    }
    this.discards[who].push({ tile: id, riichi: sideways, called: false, drawn: id === this.drawn });
    this.see(id);
    this.turn = who;
    this.drawn = -1;
    this.last = { what: "dahai", who: who, tile: id };
  };

  Table.prototype.reach = function (who) {
    this.declaring = who;
    this.last = { what: "reach", who: who, tile: -1 };
  };

  // A meld as the hand object applies it: the tiles that leave the hand are
  // those the meld takes from it; a called discard is marked in its seat's river.
  Table.prototype.naki = function (who, m, type, from, tiles) {
    this.settleStick(false);
    var hand = this.hands[who], meld = null, i;
    var used = tiles.filter(function (t) { return t !== 255; });
    if (type === CHI || type === PON || type === MINKAN) {
      for (i = 1; i < used.length; ++i) remove(hand, used[i]);
      var seat = (who + from) % 4;
      var river = this.discards[seat], last = river[river.length - 1];
      // River entries are never changed, only replaced, so that copies of the table share them.
      if (last && last.tile === used[0])
        river[river.length - 1] = { tile: last.tile, riichi: last.riichi, called: true, drawn: last.drawn };
      meld = { type: type, tiles: used, from: seat };
    } else if (type === CHAKAN) {
      remove(hand, used[0]);
      var kind = used[0] >> 2;
      for (i = 0; i < this.melds[who].length; ++i) {
        var pon = this.melds[who][i];
        if (pon.type === PON && pon.tiles[0] >> 2 === kind) {
          this.melds[who][i] = { type: CHAKAN, tiles: pon.tiles.concat([used[0]]), from: pon.from };
          break;
        }
      }
    } else {
      for (i = 0; i < used.length; ++i) remove(hand, used[i]);
      meld = { type: type, tiles: used, from: who };
    }
    if (meld) this.melds[who].push(meld);
    for (i = 0; i < used.length; ++i) this.see(used[i]);
    this.turn = who;
    this.drawn = -1;
    this.last = { what: "naki", who: who, tile: used[0], type: type };
  };

  Table.prototype.agari = function (result) {
    this.settleStick(true);
    this.results.push(result);
    this.turn = result.who;
    this.last = { what: "agari", who: result.who, tile: -1 };
  };

  Table.prototype.ryuukyoku = function (result) {
    this.settleStick(false);
    this.results.push(result);
    this.last = { what: "ryuukyoku", who: -1, tile: -1 };
  };

  // What the viewer draws at one step: a copy that later events leave alone.
  // River entries and melds are replaced, never changed, so the copy shares them.
  Table.prototype.snapshot = function () {
    function copyAll(list) { return list.map(function (x) { return x ? x.slice() : null; }); }
    return {
      round: this.round, scene: { seed: this.scene.seed, honba: this.scene.honba, sticks: this.scene.sticks },
      hands: copyAll(this.hands), discards: copyAll(this.discards), melds: copyAll(this.melds),
      dora: this.dora.slice(), scores: this.scores.slice(), riichi: this.riichi.slice(),
      dealer: this.dealer, turn: this.turn, drawn: this.drawn, results: this.results.slice(),
      last: this.last
    };
  };

  // A meld's tiles as they lie on the table, left to right: the called
  // tile turned and placed toward the seat it came from (the leftmost from
  // the seat on the left, the middle from across, the rightmost from the
  // right), an added kan's tile turned beside it, a closed kan's ends face
  // down. Each face is { tile, turned, added, hidden }; `who` is the seat
  // that called.
  function meldFaces(meld, who) {
    var faces = meld.tiles.map(function (id) { return { tile: id, turned: false, added: false, hidden: false }; });
    if (meld.type === ANKAN) {
      faces[0].hidden = faces[faces.length - 1].hidden = true;
      return faces;
    }
    if (meld.type === NUKI || meld.from === who) return faces;
    var called = faces.shift(), added = meld.type === CHAKAN ? faces.pop() : null;
    called.turned = true;
    var side = (meld.from - who + 4) % 4;  // 1 the right, 2 across, 3 the left
    var at = side === 3 ? 0 : side === 2 ? 1 : faces.length;
    faces.splice(at, 0, called);
    if (added) {
      added.turned = added.added = true;
      faces.splice(at + 1, 0, added);
    }
    return faces;
  }

  // A seat's place by final score (owari: score, points, ... per seat) among
  // the seats that played; equal scores go to the lower seat.
  function placement(owari, seat, seats) {
    var place = 1;
    for (var s = 0; s < seats; ++s) {
      if (s === seat) continue;
      if (owari[2 * s] > owari[2 * seat] || (owari[2 * s] === owari[2 * seat] && s < seat)) ++place;
    }
    return place;
  }

  return { Table: Table, placement: placement, meldFaces: meldFaces, CHI: CHI, PON: PON, NUKI: NUKI, ANKAN: ANKAN, MINKAN: MINKAN,
           CHAKAN: CHAKAN };
})();
