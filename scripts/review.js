// The review of the owner's discards in every record of the record folder.
//
// Run: build/bin/balvek-script scripts/review.js [--json] [--record NAME]
// (the record folder is the one config.ini names, [LOG] PATH; balvek-script
// --record-folder PATH sets it). Prints, per player (the seat each record was
// kept for) and game kind, the decisions, the share of best discards and the
// acceptance given up; with --record only that record is reviewed. With
// --json it prints every decision instead, as one JSON object:
//   {"records": [{"name", "owner", "decisions": [{"round", "turn", "discard",
//    "shanten", "acceptance", "bestShanten", "bestAcceptance", "best"}]}]}
// Each record's review is kept in the analysis cache, so a later run replays
// no record it knows.

load("../pages/common/l10n.js");
load("../pages/common/strings/en.js");
load("../pages/common/strings/ja.js");
load("../pages/common/table.js");
load("../pages/common/review.js");
load("columns.js");

var asJson = scriptArgs.indexOf("--json") >= 0;
var at = scriptArgs.indexOf("--record");
var only = at >= 0 ? scriptArgs[at + 1] || "" : null;

function byName(a, b) { return a.name < b.name ? -1 : a.name > b.name ? 1 : 0; }
function pct(n, d) { return d ? (100 * n / d).toFixed(1) + "%" : "-"; }
var pad = Columns.pad;

function table(entries) {
  print([pad(L10n.text("review.player"), 14, true), pad(L10n.text("review.kind"), 22, true),
         pad(L10n.text("review.games"), 6), pad(L10n.text("review.decisions"), 10), pad(L10n.text("review.best"), 8),
         pad(L10n.text("review.givenUpPer"), 12)].join(" "));
  BalvekReview.owners(entries).forEach(function (player) {
    var shares = BalvekReview.bestShares(entries, player);
    var rows = BalvekReview.KINDS.filter(function (k) { return shares.kinds[k]; })
        .map(function (k) { return [L10n.text("review.kind." + k), shares.kinds[k]]; });
    rows.push([L10n.text("review.kind.all"), shares.all]);
    rows.forEach(function (row) {
      var t = row[1];
      print([pad(player || L10n.text("review.noName"), 14, true), pad(row[0], 22, true), pad(t.games, 6),
             pad(t.decisions, 10), pad(pct(t.best, t.decisions), 8),
             pad(t.decisions ? (t.givenUp / t.decisions).toFixed(2) : "-", 12)].join(" "));
    });
  });
}

var run = BalvekReview.start(window.external, function () {
  var entries = run.entries.slice().sort(byName);
  if (asJson) {
    print(JSON.stringify({ records: entries.map(function (e) {
      return { name: e.name, owner: e.owner, decisions: BalvekReview.decisions(e) };
    }) }));
    return;
  }
  table(entries);
  print(L10n.text("review.records", entries.length, run.counts.cached, run.counts.replayed));
  if (run.refused.length) print(L10n.text("review.refused", run.refused.join(" ")));
  if (run.unread) print(L10n.text("review.unread", run.unread));
}, only);
