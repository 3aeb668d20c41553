// The replay viewer's logic without its document (pages/replay/page.js):
// opens the record scriptArgs[0], compares the hands of every step with the
// replay's own (toArray of the four hand objects) and the owner's shanten
// number and waits with the owner's hand object's, walks the steps with the
// keys, and prints one JSON line: the steps, the hands that differ, the
// decisions, the moves' results and the time from opening to the first show.
load("../../../pages/common/l10n.js");
load("../../../pages/common/strings/en.js");
load("../../../pages/common/table.js");
load("../../../pages/common/review.js");
load("../../../pages/common/agari.js");
load("../../../pages/common/handtext.js");
load("../../../pages/hand/calculator.js");
load("../../../pages/replay/values.js");
load("../../../pages/replay/page.js");

var name = scriptArgs[0];
var started = Date.now();
var out = { steps: 0, differ: [], shown: [], failed: null, ms: -1 };
function sorted(list) { return Array.prototype.slice.call(list).sort(function (a, b) { return a - b; }); }

var page;
var view = {
  loaded: function (game) {
    out.ms = Date.now() - started;
    out.decisions = game.decisions.map(function (d) { return d.decision; });
    out.lost = game.decisions.filter(function (d) { return !d.best; }).map(function (d) { return d.before; });
    out.summary = game.summary;
    out.rounds = game.rounds;
    out.events = page.steps.map(function (step) { return step.event; });
    out.entry = game.entry;
  },
  show: function (step, index, review) { out.shown.push(index); },
  failed: function (text) { out.failed = text; print(JSON.stringify(out)); }
};

page = new ReplayPage(window.external, view, function (step, players) {
  for (var s = 0; s < 4; ++s) {
    var replay = players[s].tehai.length ? sorted(players[s].tehai.toArray()) : [];
    var shown = sorted(step.table.hands[s]);
    if (replay.join() !== shown.join())
      out.differ.push({ step: page.steps.length - 1, event: step.event, seat: s, replay: replay, shown: shown });
  }
  var owner = players[page.owner()].tehai;
  var waits = sorted(owner.machi()).join();
  if (owner.syanten() !== step.syanten || waits !== step.machi.join())
    out.differ.push({ step: page.steps.length - 1, event: step.event, syanten: [owner.syanten(), step.syanten],
                      machi: [waits, step.machi.join()] });
});
var finish = view.loaded;
view.loaded = function (game) {
  finish(game);
  out.steps = page.steps.length;
  out.shown = [];
  ["End", "ArrowLeft", "Home", "ArrowRight", "PageDown", "PageDown", "PageUp", "Enter"].forEach(function (key) {
    if (!page.key(key)) out.shown.push(key);
  });
  print(JSON.stringify(out));
};
page.open(name);
