// The figures as files: CSV (one row per player and game kind) and a
// self-contained HTML report with the same table and the figures behind the
// charts.
BalvekStats.report = (function () {
  "use strict";

  var COLUMNS = [
    ["games", "games"], ["rounds", "rounds"], ["placement", "avg placement"], ["first", "1st"],
    ["second", "2nd"], ["third", "3rd"], ["fourth", "4th"], ["score", "avg final score"],
    ["winRate", "win rate"], ["tsumoShare", "tsumo share of wins"], ["dealInRate", "deal-in rate"],
    ["riichiRate", "riichi rate"], ["callRate", "call rate"], ["winValue", "avg hand value won"],
    ["winScore", "avg score won"], ["dealInValue", "avg hand value dealt in"],
    ["dealInScore", "avg score dealt in"], ["drawReadyRate", "ready at exhaustive draw"],
    ["readyTurn", "avg draws to ready"]
  ];
  var RATES = { winRate: 1, tsumoShare: 1, dealInRate: 1, riichiRate: 1, callRate: 1, drawReadyRate: 1 };

  function value(t, column) {
    switch (column) {
      case "first": return t.places[0];
      case "second": return t.places[1];
      case "third": return t.places[2];
      case "fourth": return t.places[3];
      default: return t[column];
    }
  }

  // A figure as the reports write it: rates in percent, averages rounded.
  function format(t, column) {
    var v = value(t, column);
    if (v === null || v === undefined) return "";
    if (RATES[column]) return (100 * v).toFixed(1);
    if (column === "placement" || column === "readyTurn") return v.toFixed(2);
    return String(Math.round(v));
  }

  function rows(figures) {
    var out = [];
    figures.players.forEach(function (p) {
      out.push({ name: p.name, kind: "all", totals: p.all });
      BalvekStats.KINDS.forEach(function (k) {
        if (p.kinds[k]) out.push({ name: p.name, kind: k, totals: p.kinds[k] });
      });
    });
    return out;
  }

  function csvField(text) {
    text = String(text);
    return /[",\r\n]/.test(text) ? '"' + text.replace(/"/g, '""') + '"' : text;
  }

  function csv(figures) {
    var lines = [["player", "game kind"].concat(COLUMNS.map(function (c) { return c[1]; })).map(csvField).join(",")];
    rows(figures).forEach(function (row) {
      lines.push([row.name, row.kind].concat(COLUMNS.map(function (c) { return format(row.totals, c[0]); }))
                 .map(csvField).join(","));
    });
    return lines.join("\r\n") + "\r\n";
  }

  function escape(text) {
    return String(text).replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;");
  }

  function tableHtml(head, body) {
    var html = "<table><tr>" + head.map(function (h) { return "<th>" + escape(h) + "</th>"; }).join("") + "</tr>\n";
    body.forEach(function (cells) {
      html += "<tr>" + cells.map(function (c) { return "<td>" + escape(c) + "</td>"; }).join("") + "</tr>\n";
    });
    return html + "</table>\n";
  }

  function html(figures, filter) {
    filter = filter || {};
    var scope = [filter.player ? "player " + filter.player : "all players",
                 filter.kind ? BalvekStats.KIND_NAMES[filter.kind] : "all game kinds"].join(", ");
    var out = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Player statistics</title>\n" +
        "<style>body{font-family:sans-serif}table{border-collapse:collapse;margin:0 0 1em}" +
        "td,th{border:1px solid #999;padding:2px 6px;text-align:right}td:first-child{text-align:left}</style>\n" +
        "</head><body>\n<h1>Player statistics</h1>\n<p>" + escape(scope) + ", " + figures.records + " records</p>\n";
    out += "<h2>Table</h2>\n" + tableHtml(["player", "game kind"].concat(COLUMNS.map(function (c) { return c[1]; })),
        rows(figures).map(function (row) {
          return [row.name || "(no name)", row.kind].concat(COLUMNS.map(function (c) { return format(row.totals, c[0]); }));
        }));
    figures.players.forEach(function (p) {
      var t = p.all;
      out += "<h2>" + escape(p.name || "(no name)") + "</h2>\n<h3>Hands won by yaku</h3>\n" +
          tableHtml(["yaku", "hands", "share of wins %"], t.yaku.map(function (y) {
            return [y.name, y.hands, (100 * y.share).toFixed(1)];
          }));
      var ready = [];
      for (var k = 1; k < t.ready.length; ++k) if (t.ready[k]) ready.push([k, t.ready[k]]);
      if (t.ready[0]) ready.push(["later", t.ready[0]]);
      out += "<h3>Ready after the owner's draw</h3>\n" + tableHtml(["draw", "rounds"], ready);
    });
    return out + "</body></html>\n";
  }

  return { csv: csv, html: html, COLUMNS: COLUMNS, format: format };
})();
