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
// cache without replaying them.

load("../pages/stats/statistics.js");

var asJson = scriptArgs.indexOf("--json") >= 0;

function pct(n, d) { return d ? (100 * n / d).toFixed(1) + "%" : "-"; }
function fixed(value, digits) { return value === null ? "-" : value.toFixed(digits); }
// Columns as a terminal shows them: East Asian characters take two.
function columns(text) {
  var n = 0;
  for (var i = 0; i < text.length; ++i) n += text.charCodeAt(i) >= 0x2E80 ? 2 : 1;
  return n;
}
function pad(text, width, left) {
  text = String(text);
  for (var n = columns(text); n < width; ++n) text = left ? text + " " : " " + text;
  return text;
}

function table(figures) {
  var header = [pad("player", 14, true), pad("games", 6), pad("rounds", 7), pad("win", 7), pad("deal-in", 8),
                pad("riichi", 7), pad("call", 7), pad("avg win", 8), pad("avg deal-in", 12), pad("avg place", 10)];
  print(header.join(" "));
  figures.players.forEach(function (p) {
    var t = p.all;
    print([pad(p.name || "(no name)", 14, true), pad(t.games, 6), pad(t.rounds, 7), pad(pct(t.wins, t.rounds), 7),
           pad(pct(t.dealIns, t.rounds), 8), pad(pct(t.riichi, t.rounds), 7), pad(pct(t.calls, t.rounds), 7),
           pad(fixed(t.winScore, 0), 8), pad(fixed(t.dealInScore, 0), 12), pad(fixed(t.placement, 2), 10)].join(" "));
  });
}

var run = BalvekStats.start(window.external, function () {
  var figures = BalvekStats.figures(run.results);
  var counts = run.counts;
  if (asJson) {
    print(JSON.stringify({ records: { total: counts.cached + counts.replayed, cached: counts.cached,
                                      replayed: counts.replayed, refused: run.refused, unread: run.unread },
                           figures: figures }));
    return;
  }
  table(figures);
  print("records: " + (counts.cached + counts.replayed) + " (" + counts.cached + " from the cache, " +
        counts.replayed + " replayed)");
  if (run.refused.length) print("left out, could not be read: " + run.refused.join(" "));
  if (run.unread) print("left out, passed over unread: " + run.unread);
});
