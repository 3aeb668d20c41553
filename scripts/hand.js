// The hand calculator without its page: what balvek://app/hand/ shows for
// a hand, worked out by the same module (pages/hand/calculator.js).
//
// Run: build/bin/balvek-script scripts/hand.js [--json] HAND [NAME=VALUE ...]
// HAND in the short form ("123m406p789s11z55s", melds apart after spaces:
// "123m11z 555z"); the settings as the page's address takes them: dora,
// ura (indicators in the short form), round and seat (winds 0..3), riichi
// (1, or 2 for double), ippatsu, last, rinshan, chankan, first, three, red
// (0 or 1), honba, sticks, win (the kind of the winning tile). Prints the
// shanten number, then the win claimed and drawn for a complete hand, the
// waits of a ready hand, or each discard of a hand of 3n+2 tiles; with
// --json the calculator's whole result as one JSON object.

load("../pages/common/l10n.js");
load("../pages/common/strings/en.js");
load("../pages/common/strings/ja.js");
load("../pages/common/tiles.js");
load("../pages/common/review.js");
load("../pages/common/agari.js");
load("../pages/common/handtext.js");
load("../pages/hand/calculator.js");
load("columns.js");

var args = scriptArgs.filter(function (a) { return a !== "--json"; });
var asJson = args.length < scriptArgs.length;
var given = { hand: args[0] || "" };
args.slice(1).forEach(function (a) {
  var at = a.indexOf("=");
  if (at > 0) given[a.slice(0, at)] = a.slice(at + 1);
});

var text = L10n.text, pad = Columns.pad;
var result = BalvekCalculator.analyze(window.external, given);

function valueText(answer, tsumo) {
  return BalvekAgari.valueText(answer, BalvekCalculator.payments(answer, result.settings, tsumo));
}

function printWin(title, answer, tsumo) {
  print(title);
  if (!answer.agari) {
    print("  " + text("hand.notComplete"));
    return;
  }
  answer.yakuman.forEach(function (id) { print("  " + text("yaku." + id) + " " + text("replay.yakuman")); });
  answer.yaku.forEach(function (y) { print("  " + text("yaku." + y[0]) + " " + text("replay.han", y[1])); });
  print("  " + answer.fuParts.map(BalvekAgari.fuPartText).join(", "));
  if (!answer.yakuman.length) print("  " + text("hand.fuHan", answer.fu, answer.han));
  print("  " + valueText(answer, tsumo));
}

function printWaits(waits, indent) {
  waits.forEach(function (w) {
    print(indent + pad(BalvekTiles.kindLabel(w.kind), 8, true) + " " + text("hand.ron") + " " + valueText(w.ron, false) +
          "; " + text("hand.tsumo") + " " + valueText(w.tsumo, true));
  });
}

if (asJson) {
  print(JSON.stringify(result));
} else if (result.error) {
  print(text(result.error.key, result.error.at));
} else {
  print(result.syanten < 0 ? text("replay.complete") :
        text("replay.syanten", result.syanten === 0 ? text("replay.tenpai") : String(result.syanten)));
  if (result.win) {
    printWin(text("hand.ronWin"), result.win.ron, false);
    printWin(text("hand.tsumoWin"), result.win.tsumo, true);
  }
  if (result.waits) printWaits(result.waits, "  ");
  if (result.discards) {
    print(text("hand.discards"));
    result.discards.forEach(function (d) {
      print("  " + pad(BalvekTiles.kindLabel(d.kind), 8, true) + " " + text("review.shanten") + " " + d.shanten + ", " +
            text("review.acceptance") + " " + d.acceptance + (d.best ? " *" : ""));
      if (d.waits) printWaits(d.waits, "    ");
    });
  }
}
