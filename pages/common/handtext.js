// Hands in the short form players write: digits followed by their suit,
// "123m406p789s11z" (m, p, s the suits, z the honors 1-7 = east, south,
// west, north, white, green, red; 0 a red five). After the closed tiles,
// each meld stands apart, after a space: "123m" a chi, "555z" a pon,
// "5555z" an open kan, "(5555z)" a closed kan, "4z" a North set aside (three
// players). The parser gives tile ids (0..135, kind = id >> 2, the red
// five the first copy of its kind) and the records' 16-bit meld codes;
// the writer gives the text back.
var BalvekHandText = (function () {
  "use strict";

  var SUITS = "mpsz";
  var CHI = 0, PON = 1, NUKI = 2, ANKAN = 4, MINKAN = 5;
  var FROM = 3;  // melds are written as called from the seat before

  // Tiles of the kinds named by one group ("406p"), or an error text key.
  function kindsOf(group, out) {
    var digits = "";
    for (var i = 0; i < group.length; ++i) {
      var c = group.charAt(i);
      if (c >= "0" && c <= "9") {
        digits += c;
        continue;
      }
      var suit = SUITS.indexOf(c);
      if (suit < 0 || !digits) return "hand.error.character";
      for (var j = 0; j < digits.length; ++j) {
        var n = digits.charCodeAt(j) - 48;
        if (suit === 3 && (n < 1 || n > 7)) return "hand.error.honor";
        var red = n === 0;
        out.push({ kind: suit * 9 + (red ? 4 : n - 1), red: red });
      }
      digits = "";
    }
    return digits ? "hand.error.suit" : null;
  }

  // Gives every tile a copy of its kind: a red five copy 0, plain tiles the
  // other copies first (copy 0 last, which is red where fives are).
  function Allocator(redFives) {
    this.used = new Uint8Array(136);
    this.redFives = redFives;
  }
  Allocator.prototype.take = function (t) {
    var base = t.kind * 4, order = t.red && this.redFives ? [0] : [3, 2, 1, 0];
    for (var i = 0; i < order.length; ++i) {
      if (!this.used[base + order[i]]) {
        this.used[base + order[i]] = 1;
        return base + order[i];
      }
    }
    return -1;
  };

  // The meld code of tiles (ids, ascending) written as one meld.
  function meldCode(type, ids) {
    var k = ids[0] >> 2;
    switch (type) {
      case CHI:
        var q = Math.floor(k / 9) * 7 + k % 9;
        return (q * 3) << 10 | 0x4 | (ids[0] & 3) << 3 | (ids[1] & 3) << 5 | (ids[2] & 3) << 7 | FROM;
      case PON:
        var left = 0;
        while (ids.some(function (id) { return (id & 3) === left; })) ++left;
        return (k * 3) << 9 | 0x8 | left << 5 | FROM;
      case MINKAN: return ids[0] << 8 | FROM;
      case ANKAN: return ids[0] << 8;
      default: return ids[0] << 8 | 0x20;  // NUKI
    }
  }

  // The meld one group makes, or an error text key.
  function meldOf(tiles, closedKan, three) {
    var kinds = tiles.map(function (t) { return t.kind; }).sort(function (a, b) { return a - b; });
    var same = kinds.every(function (k) { return k === kinds[0]; });
    if (closedKan) return same && kinds.length === 4 ? ANKAN : "hand.error.closedKan";
    if (kinds.length === 1) return three && kinds[0] === 30 ? NUKI : "hand.error.meld";
    if (kinds.length === 4 && same) return MINKAN;
    if (kinds.length !== 3) return "hand.error.meld";
    if (same) return PON;
    if (kinds[0] < 27 && Math.floor(kinds[0] / 9) === Math.floor(kinds[2] / 9) && kinds[1] === kinds[0] + 1 &&
        kinds[2] === kinds[0] + 2) return CHI;
    return "hand.error.meld";
  }

  // {closed: [ids in the order written], melds: [{type, tiles, m}], error:
  // null or {key, at}, allocator: what tiles() takes more tiles from} for
  // the text; `three`: a three-player game (no 2m to
  // 8m); `redFives`: the game has red fives.
  function parse(text, three, redFives) {
    var groups = String(text).trim().split(/\s+/).filter(function (g) { return g; });
    var alloc = new Allocator(redFives !== false);
    var out = { closed: [], melds: [], error: null, allocator: alloc };
    if (!groups.length) {
      out.error = { key: "hand.error.empty", at: "" };
      return out;
    }
    for (var g = 0; g < groups.length && !out.error; ++g) {
      var group = groups[g], closedKan = /^\(.*\)$/.test(group);
      if (closedKan) group = group.slice(1, -1);
      var tiles = [], error = kindsOf(group, tiles);
      if (!error && three && tiles.some(function (t) { return t.kind >= 1 && t.kind <= 7; }))
        error = "hand.error.threePlayers";
      if (!error && g === 0 && closedKan) error = "hand.error.closedKan";
      var type = error || g === 0 ? null : meldOf(tiles, closedKan, three);
      if (typeof type === "string") error = type;
      if (error) {
        out.error = { key: error, at: groups[g] };
        break;
      }
      var ids = tiles.map(function (t) { return alloc.take(t); });
      if (ids.indexOf(-1) >= 0) {
        out.error = { key: "hand.error.tooMany", at: groups[g] };
        break;
      }
      if (g === 0) {
        out.closed = ids;
      } else {
        var sorted = ids.slice().sort(function (a, b) { return a - b; });
        out.melds.push({ type: type, tiles: sorted, m: meldCode(type, sorted) });
      }
    }
    if (!out.error) {
      var sets = out.melds.filter(function (m) { return m.type !== NUKI; }).length;
      var n = out.closed.length + 3 * sets;
      if (n < 13 || n > 14) out.error = { key: "hand.error.count", at: String(n) };
    }
    return out;
  }

  // Loose tiles ("1m5z", the dora indicators) as {tiles, error}, their
  // copies other than those `alloc` (an Allocator from parse()) has given.
  function tiles(text, three, alloc) {
    var out = { tiles: [], error: null }, list = [];
    text = String(text).replace(/\s+/g, "");
    if (!text) return out;
    var error = kindsOf(text, list);
    if (!error && three && list.some(function (t) { return t.kind >= 1 && t.kind <= 7; }))
      error = "hand.error.threePlayers";
    if (!error) {
      out.tiles = list.map(function (t) { return alloc.take(t); });
      if (out.tiles.indexOf(-1) >= 0) error = "hand.error.tooMany";
    }
    if (error) out = { tiles: [], error: { key: error, at: text } };
    return out;
  }

  // The short form of tile ids, each suit's digits together ("406p").
  function tilesText(ids, redFives) {
    var bySuit = [[], [], [], []];
    ids.slice().sort(function (a, b) { return a - b; }).forEach(function (id) {
      var k = id >> 2, suit = Math.floor(k / 9);
      var red = redFives !== false && suit < 3 && (id === 16 || id === 52 || id === 88);
      bySuit[suit].push(red ? 0 : k % 9 + 1);
    });
    return bySuit.map(function (digits, s) {
      if (!digits.length) return "";
      // A red five stands where the five would.
      digits.sort(function (a, b) { return (a || 5) - (b || 5); });
      return digits.join("") + SUITS.charAt(s);
    }).join("");
  }

  // The text of a hand: its closed tiles (`last`, when given, written after
  // them: the parser takes the last closed tile for the winning one), then
  // each meld (as the parser reads them: added kans are written as open kans).
  function format(closed, melds, redFives, last) {
    var rest = closed;
    if (last !== undefined && last >= 0 && closed.indexOf(last) >= 0) {
      rest = closed.slice();
      rest.splice(rest.indexOf(last), 1);
    }
    var parts = [tilesText(rest, redFives) + (rest === closed ? "" : tilesText([last], redFives))];
    (melds || []).forEach(function (m) {
      var t = tilesText(m.tiles, redFives);
      parts.push(m.type === ANKAN ? "(" + t + ")" : t);
    });
    return parts.join(" ");
  }

  return { parse: parse, tiles: tiles, format: format, tilesText: tilesText, meldCode: meldCode };
})();
