// Player statistics over every record of the record folder.
//
// Run: build/bin/balvek-script scripts/stats.js [--json]
// (the record folder is the one config.ini names, [LOG] PATH; balvek-script
// --record-folder PATH sets it). For each player seen as a record's owner
// (the seat the record was kept for) it prints games, rounds, the win,
// deal-in, riichi and call rates, the average points won and dealt in, and
// the average placement, and names the records whose replay failed (and
// counts those passed over unread). With --json it prints every figure of
// the statistics page instead, as one JSON object. Each record's result is
// kept in the analysis cache, so a later run reports known records from the
// cache without replaying them. Texts are in the language of the process
// locale; --json is the same in every language but for the yaku names,
// which stand beside their numbers.

load("../pages/common/l10n.js");
load("../pages/common/strings/en.js");
load("../pages/common/strings/ja.js");
load("../pages/common/table.js");
load("../pages/stats/statistics.js");
load("columns.js");

var asJson = scriptArgs.indexOf("--json") >= 0;

function pct(n, d) { return d ? (100 * n / d).toFixed(1) + "%" : "-"; }
function fixed(value, digits) { return value === null ? "-" : value.toFixed(digits); }
var pad = Columns.pad;

function table(figures) {
  var t = function (key) { return L10n.text("stats.console." + key); };
  var header = [pad(t("player"), 14, true), pad(t("games"), 6), pad(t("rounds"), 7), pad(t("win"), 7),
                pad(t("dealIn"), 8), pad(t("riichi"), 7), pad(t("call"), 7), pad(t("avgWin"), 8),
                pad(t("avgDealIn"), 12), pad(t("avgPlace"), 10)];
  print(header.join(" "));
  figures.players.forEach(function (p) {
    var t = p.all;
    print([pad(p.name || L10n.text("stats.noName"), 14, true), pad(t.games, 6), pad(t.rounds, 7),
           pad(pct(t.wins, t.rounds), 7), pad(pct(t.dealIns, t.rounds), 8), pad(pct(t.riichi, t.rounds), 7),
           pad(pct(t.calls, t.rounds), 7), pad(fixed(t.winScore, 0), 8), pad(fixed(t.dealInScore, 0), 12),
           pad(fixed(t.placement, 2), 10)].join(" "));
  });
}

// The figures as one JSON object, a player a line: a folder of tens of
// thousands of records never has all its figures, or all their text, at once.
function printJson(run) {
  var counts = run.counts;
  var all = BalvekStats.players(run.results);
  var records = { total: counts.cached + counts.replayed, cached: counts.cached, replayed: counts.replayed,
                  refused: run.refused, unread: run.unread };
  print('{"records":' + JSON.stringify(records) + ',"figures":{"version":' + JSON.stringify(BalvekStats.VERSION) +
        ',"records":' + all.records + ',"players":[');
  all.owners.forEach(function (o, i) { print((i ? "," : "") + JSON.stringify(all.tally.figures(o))); });
  print("]}}");
}

var run = BalvekStats.start(window.external, function () {
  var counts = run.counts;
  if (asJson) {
    printJson(run);
    return;
  }
  var figures = BalvekStats.figures(run.results);
  table(figures);
  print(L10n.text("stats.console.records", counts.cached + counts.replayed, counts.cached, counts.replayed));
  if (run.refused.length) print(L10n.text("stats.console.refused", run.refused.join(" ")));
  if (run.unread) print(L10n.text("stats.console.unread", run.unread));
});
