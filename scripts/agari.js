// The value of every win of every record of the record folder, as the
// client's scorer (window.external.mjCalcAgari) computes it from the
// replay's own state: the winner's hand and melds, the dora indicators
// shown, the ura indicators, the round's honba and sticks, the winds and the
// situation followed from the events (pages/common/agari.js).
//
// Run: build/bin/balvek-script scripts/agari.js [--json]
// (the record folder is the one config.ini names, [LOG] PATH; balvek-script
// --record-folder PATH sets it). Prints, per game kind, the wins scored and
// how many differ from the record's own values, then the first few that
// differ. With --json it prints our figures alone, as one JSON object:
//   {"records": [{"name", "wins": [{"round", "who", "fromWho", "yaku": [[id,
//    han]], "yakuman", "fu", "han", "points", "limit", "sc"}]}]}
// where "round" counts the record's rounds from 0 and "sc" holds each seat's
// change in points. Records whose replay fails are left out.

load("../pages/common/l10n.js");
load("../pages/common/strings/en.js");
load("../pages/common/strings/ja.js");
load("../pages/common/agari.js");
load("columns.js");

var asJson = scriptArgs.indexOf("--json") >= 0;
var SHOWN = 10;  // differing wins printed
var KINDS = ["4-east", "4-south", "3-east", "3-south"];

var external = window.external;
var records = [], current = null, refused = [];
var kinds = {}, differing = [];

function kindOf(gameType, three) { return (three ? "3-" : "4-") + ((gameType & 0x08) ? "south" : "east"); }

var options = {
  Array: Array,
  sortAs: "CTimeAscent",
  OnEnumLog: function () { return true; },
  OnLogBegin: function (info) {
    if (current) refused.push(current.name);
    current = { name: String(info.filetw), gameType: info.wGameType, wins: [], differ: [] };
  },
  OnAgari: function (who, fu, points, limit, yaku, yakuExtra, ura, sc, pao, from) {
    var round = follower.situation.round, q = follower.question;
    var ours = BalvekAgari.ask(external, q);
    var win = { round: round, who: who, fromWho: from, yaku: ours.yaku || [], yakuman: ours.yakuman || [],
                fu: ours.fu, han: ours.han, points: ours.points, limit: ours.limit, sc: ours.sc };
    current.wins.push(win);
    if (asJson) return;
    var theirs = BalvekAgari.recorded(fu, points, limit, yaku, yakuExtra, sc);
    var diff = BalvekAgari.differences(ours, theirs);
    if ((q.pao === undefined ? -1 : q.pao) !== pao) diff.push("pao");
    if (diff.length) current.differ.push({ round: round, who: who, from: from, diff: diff, ours: ours, theirs: theirs });
  },
  OnLogEnd: function () {
    var done = current;
    current = null;
    records.push(done);
    if (asJson) return;
    var kind = kindOf(done.gameType, follower.situation.three);
    var k = kinds[kind] || (kinds[kind] = { wins: 0, differ: 0 });
    k.wins += done.wins.length;
    k.differ += done.differ.length;
    done.differ.forEach(function (d) {
      if (differing.length < SHOWN) differing.push({ name: done.name, d: d });
    });
    done.wins = null;
  },
  OnAnalyzeEnd: function () {
    if (current) refused.push(current.name);
    current = null;
    if (asJson) printJson();
    else printTable();
  }
};
var follower = BalvekAgari.follow(options);

function byName(a, b) { return a.name < b.name ? -1 : a.name > b.name ? 1 : 0; }

// One record a line: a folder of tens of thousands never has all its text at once.
function printJson() {
  print('{"records":[');
  records.sort(byName).forEach(function (r, i) {
    print((i ? "," : "") + JSON.stringify({ name: r.name, wins: r.wins }));
  });
  print("]}");
}

function figures(r) {
  var yaku = r.yakuman.length ? r.yakuman.map(function (id) { return id + ":Y"; })
                              : r.yaku.map(function (p) { return p[0] + ":" + p[1]; });
  return L10n.text("hand.agari.figures", yaku.join(" "), r.fu, r.points, r.limit, r.sc.join(" "));
}

function printTable() {
  var pad = Columns.pad, total = { wins: 0, differ: 0 };
  print([pad(L10n.text("review.kind"), 22, true), pad(L10n.text("hand.agari.wins"), 8),
         pad(L10n.text("hand.agari.differ"), 8)].join(" "));
  KINDS.forEach(function (kind) {
    var k = kinds[kind];
    if (!k) return;
    total.wins += k.wins;
    total.differ += k.differ;
    print([pad(L10n.text("review.kind." + kind), 22, true), pad(k.wins, 8), pad(k.differ, 8)].join(" "));
  });
  print([pad(L10n.text("review.kind.all"), 22, true), pad(total.wins, 8), pad(total.differ, 8)].join(" "));
  print(L10n.text("hand.agari.records", records.length));
  if (refused.length) print(L10n.text("hand.agari.refused", refused.join(" ")));
  differing.forEach(function (item) {
    var d = item.d;
    print(L10n.text("hand.agari.differs", item.name, d.round, d.who, d.from, d.diff.join(",")));
    print("  " + L10n.text("hand.agari.ours", figures(d.ours)));
    print("  " + L10n.text("hand.agari.theirs", figures(d.theirs)));
  });
}

external.mjCommand("CREATEINSTANCE::LOGANA1.0").analyze(options);
