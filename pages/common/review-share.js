// The share of best discards per game kind, for the statistics page and the
// game list: a table made from the review's entries, and for a page that
// runs no review itself, the entries read from the analysis cache alone (no
// record is replayed). Needs l10n.js with its tables, table.js and review.js.
var BalvekReviewShare = (function () {
  "use strict";

  var text = L10n.text;
  var loaded = null;   // the entries, once read
  var waiting = null;  // callbacks while they are read

  function percent(n, d) { return d ? (100 * n / d).toFixed(1) + "%" : "-"; }

  // A <table> of the shares (BalvekReview.bestShares) of one player.
  function table(document, shares) {
    function cell(tag, content, scope) {
      var e = document.createElement(tag);
      e.textContent = content;
      if (scope) e.scope = scope;
      return e;
    }
    var t = document.createElement("table");
    t.className = "review-share";
    t.appendChild(cell("caption", text("review.share")));
    var head = t.createTHead().insertRow();
    ["review.kind", "review.games", "review.decisions", "review.best"].forEach(function (key) {
      head.appendChild(cell("th", text(key), "col"));
    });
    var body = document.createElement("tbody");
    var rows = BalvekReview.KINDS.filter(function (k) { return shares.kinds[k]; })
        .map(function (k) { return [text("review.kind." + k), shares.kinds[k]]; });
    rows.push([text("review.kind.all"), shares.all]);
    rows.forEach(function (r) {
      var tr = document.createElement("tr");
      tr.appendChild(cell("th", r[0], "row"));
      tr.appendChild(cell("td", String(r[1].games)));
      tr.appendChild(cell("td", String(r[1].decisions)));
      tr.appendChild(cell("td", percent(r[1].best, r[1].decisions)));
      body.appendChild(tr);
    });
    t.appendChild(body);
    return t;
  }

  // Calls done(entries) with the review's entries in the cache.
  function load(external, done) {
    if (loaded) return done(loaded);
    if (waiting) return waiting.push(done);
    waiting = [done];
    var run = BalvekReview.start(external, function () {
      loaded = run.entries;
      var calls = waiting;
      waiting = null;
      calls.forEach(function (call) { call(loaded); });
    }, null, true);
  }

  // Fills `element` with the share of best discards of `player` in the
  // games of `cut` (BalvekRange.cut; absent: every game), or says that no
  // game of the player has been reviewed yet (the game list reviews them).
  function show(external, element, player, cut) {
    load(external, function (entries) {
      if (cut) entries = entries.filter(function (e) { return BalvekRange.inCut(cut, e.name); });
      var shares = BalvekReview.bestShares(entries, player || "");
      element.textContent = "";
      if (!shares.all.games) {
        var p = element.ownerDocument.createElement("p");
        p.textContent = text("review.shareNone") + " ";
        var a = element.ownerDocument.createElement("a");
        a.href = "../games/";
        a.textContent = text("review.openList");
        p.appendChild(a);
        element.appendChild(p);
        return;
      }
      element.appendChild(table(element.ownerDocument, shares));
    });
  }

  // Forgets the entries read, so that the next show() reads them again.
  function reset() { loaded = null; }

  return { table: table, load: load, show: show, reset: reset };
})();
