// Draws what ReplayValues (values.js) says of a step of the replay viewer:
// the owner's waits with what each pays, the link that opens the hand in
// the calculator, the best wait of each review candidate that leaves the
// hand ready, and our breakdown beside each win's result. view.js calls
// show() after it has drawn the step.
var ReplayValuesView = (function () {
  "use strict";

  var text = L10n.text, element = BalvekDom.element, $ = BalvekDom.byId;

  function drawWaits(page, step) {
    var box = $("waitValues"), waits = page.values.waits(step);
    box.hidden = !waits;
    box.textContent = waits ? text("hand.replay.waits", waits.length ? waits.map(BalvekAgari.waitText).join(", ")
                                                                     : text("replay.noWaits")) : "";
  }

  // The candidates' rows carry their kind (data-kind); each gets the value
  // of its best wait when the discard leaves the hand ready.
  function drawCandidates(page, index, shown) {
    var rows = $("candidates").tBodies[0].rows;
    if (!shown || !rows.length) return;
    var step = shown.made ? page.steps[page.before(index)] : page.steps[index];
    var best = page.values.candidates(step, BalvekReview.candidates(shown.review));
    Array.prototype.forEach.call(rows, function (tr) {
      var kind = Number(tr.dataset.kind), w = best[kind];
      tr.appendChild(element("td", "value", kind in best ? (w ? BalvekAgari.waitText(w) : text("hand.noYaku")) : ""));
    });
  }

  function breakdown(r) {
    var box = element("div", "ours" + (r.differs.length ? " differs" : ""));
    var mark = r.differs.length ? text("hand.replay.differs", r.differs.join(", ")) : text("hand.replay.agrees");
    box.appendChild(element("h4", "", text("hand.replay.ours") + " — " + mark));
    var a = r.ours, list = element("ul", "yaku");
    a.yakuman.forEach(function (id) { list.appendChild(element("li", "", text("yaku." + id) + " " + text("replay.yakuman"))); });
    a.yaku.forEach(function (y) { list.appendChild(element("li", "", text("yaku." + y[0]) + " " + text("replay.han", y[1]))); });
    box.appendChild(list);
    if (a.fuParts.length) box.appendChild(element("p", "fu", a.fuParts.map(BalvekAgari.fuPartText).join(", ")));
    if (!a.yakuman.length) box.appendChild(element("p", "", text("hand.fuHan", a.fu, a.han)));
    box.appendChild(element("p", "", text("hand.points", a.points.toLocaleString())));
    return box;
  }

  // The result sections of view.js stand in the order of the step's results.
  function drawWins(step) {
    var sections = $("result").children;
    step.table.results.forEach(function (r, i) {
      if (r.ours && sections[i]) sections[i].appendChild(breakdown(r));
    });
  }

  function show(page, step, index, shown, gameType, three) {
    drawWaits(page, step);
    drawCandidates(page, index, shown);
    drawWins(step);
    $("openHand").href = page.values.handAddress(step, gameType, three);
  }

  return { show: show };
})();
