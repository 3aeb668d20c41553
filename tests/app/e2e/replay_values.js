// What the replay viewer says the hands are worth (pages/replay/values.js),
// beside the hand calculator opened on the same hand: opens the record
// scriptArgs[0] headless and, at every step where the owner's hand is
// ready, compares the viewer's waits with the calculator's for the hand of
// the step's "open this hand" address; at every decision, each candidate's
// best wait with the calculator's for the hand before the discard. Prints
// one JSON line: {"wins": [{round, who, fromWho, ours, differs}], "ready":
// steps compared, "candidates": candidates compared, "differ": [...]}.
load("../../../pages/common/l10n.js");
load("../../../pages/common/strings/en.js");
load("../../../pages/common/table.js");
load("../../../pages/common/review.js");
load("../../../pages/common/agari.js");
load("../../../pages/common/handtext.js");
load("../../../pages/hand/calculator.js");
load("../../../pages/replay/values.js");
load("../../../pages/replay/page.js");

var x = window.external;
var out = { wins: [], ready: 0, candidates: 0, differ: [], failed: null };

// The calculator seats the player at 0: the viewer's waits with each
// seat's change counted from the owner's seat.
function fromOwner(waits, owner, seats) {
  function turn(a) {
    var sc = a.sc.slice();
    for (var j = 0; j < seats; ++j) sc[j] = a.sc[(owner + j) % seats];
    var b = JSON.parse(JSON.stringify(a));
    b.sc = sc;
    return b;
  }
  return waits && waits.map(function (w) { return w && { kind: w.kind, ron: turn(w.ron), tsumo: turn(w.tsumo) }; });
}

function calculator(step, game) {
  var address = page.values.handAddress(step, game.entry.gameType, game.three);
  return BalvekCalculator.analyze(x, BalvekCalculator.fromQuery(address.slice(address.indexOf("?"))));
}

var page;
var view = {
  loaded: function (game) {
    page.steps.forEach(function (step, index) {
      if (step.event === "agari") {
        var r = step.table.results[step.table.results.length - 1];
        out.wins.push({ round: step.table.round, who: r.who, fromWho: r.from, ours: r.ours, differs: r.differs });
      }
      var seats = game.three ? 3 : 4;
      var waits = fromOwner(page.values.waits(step), step.owner, seats);
      if (waits) {
        out.ready += 1;
        var c = calculator(step, game);
        if (JSON.stringify(c.waits) !== JSON.stringify(waits)) out.differ.push({ step: index, waits: waits, calculator: c });
      }
      var shown = page.reviewAt(index);
      if (shown && !shown.made) {
        var best = page.values.candidates(step, BalvekReview.candidates(shown.review));
        for (var k in best) best[k] = fromOwner([best[k]], step.owner, seats)[0];
        var calc = calculator(step, game);
        (calc.discards || []).forEach(function (d) {
          if (d.shanten !== 0) return;
          out.candidates += 1;
          if (JSON.stringify(d.bestWait) !== JSON.stringify(best[d.kind]))
            out.differ.push({ step: index, kind: d.kind, viewer: best[d.kind], calculator: d.bestWait });
        });
      }
    });
    print(JSON.stringify(out));
  },
  show: function () {},
  failed: function (text) { out.failed = text; print(JSON.stringify(out)); }
};
page = new ReplayPage(x, view);
page.open(scriptArgs[0]);
