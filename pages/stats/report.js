// The figures as files: CSV (one row per player and game kind) and a
// self-contained HTML report with the same table and the figures behind the
// charts.
BalvekStats.report = (function () {
  "use strict";

  // The table's columns after the player and the game kind; their headers
  // are the texts "stats.column.<column>".
  var COLUMNS = ["games", "rounds", "placement", "first", "second", "third", "fourth", "score", "winRate",
                 "tsumoShare", "dealInRate", "riichiRate", "callRate", "winValue", "winScore", "dealInValue",
                 "dealInScore", "drawReadyRate", "readyTurn"];
  function header(column) { return L10n.text("stats.column." + column); }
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

  function kindText(kind) { return kind === "all" ? L10n.text("stats.kind.all") : BalvekStats.kindName(kind); }

  function headers() { return ["player", "kind"].concat(COLUMNS).map(header); }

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
    var lines = [headers().map(csvField).join(",")];
    rows(figures).forEach(function (row) {
      lines.push([row.name, kindText(row.kind)].concat(COLUMNS.map(function (c) { return format(row.totals, c); }))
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

  // `filter`: the table's filters ({kind, search, minGames}) the figures
  // follow; `range` (BalvekRange), the games, with the chart player whose
  // last games a "last N" range counts.
  function html(figures, filter, range, player) {
    filter = filter || {};
    range = range || {};
    var scope = [filter.kind ? BalvekStats.kindName(filter.kind) : L10n.text("stats.allKinds")];
    if (range.last) scope.push(L10n.text("stats.report.last", range.last, player || L10n.text("stats.noName")));
    if (range.from || range.to) scope.push(L10n.text("stats.report.dates", range.from || "…", range.to || "…"));
    if (filter.search) scope.push(L10n.text("stats.report.search", filter.search));
    if (filter.minGames) scope.push(L10n.text("stats.report.minGames", filter.minGames));
    var noName = L10n.text("stats.noName");
    var title = escape(L10n.text("stats.title"));
    var out = "<!DOCTYPE html>\n<html lang=\"" + L10n.language() + "\"><head><meta charset=\"utf-8\"><title>" +
        title + "</title>\n" +
        "<style>body{font-family:sans-serif}table{border-collapse:collapse;margin:0 0 1em}" +
        "td,th{border:1px solid #999;padding:2px 6px;text-align:right}td:first-child{text-align:left}</style>\n" +
        "</head><body>\n<h1>" + title + "</h1>\n<p>" +
        escape(L10n.text("stats.report.scope", scope.join(L10n.text("stats.report.separator")), figures.records)) +
        "</p>\n";
    out += "<h2>" + escape(L10n.text("stats.tableHeading")) + "</h2>\n" + tableHtml(headers(),
        rows(figures).map(function (row) {
          return [row.name || noName, kindText(row.kind)].concat(COLUMNS.map(function (c) { return format(row.totals, c); }));
        }));
    figures.players.forEach(function (p) {
      var t = p.all;
      out += "<h2>" + escape(p.name || noName) + "</h2>\n<p>" + escape(BalvekStats.rankSummary(p.history)) + "</p>\n<h3>" +
          escape(L10n.text("stats.report.yakuHeading")) +
          "</h3>\n" + tableHtml([L10n.text("stats.report.yaku"), L10n.text("stats.report.hands"),
                                 L10n.text("stats.report.share")], t.yaku.map(function (y) {
            return [y.name, y.hands, (100 * y.share).toFixed(1)];
          }));
      var ready = [];
      for (var k = 1; k < t.ready.length; ++k) if (t.ready[k]) ready.push([k, t.ready[k]]);
      if (t.ready[0]) ready.push([L10n.text("stats.report.later"), t.ready[0]]);
      out += "<h3>" + escape(L10n.text("stats.report.readyHeading")) + "</h3>\n" +
          tableHtml([L10n.text("stats.report.draw"), L10n.text("stats.report.rounds")], ready);
    });
    return out + "</body></html>\n";
  }

  return { csv: csv, html: html, COLUMNS: COLUMNS, header: header, value: value, format: format };
})();
