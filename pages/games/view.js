// The game list's document: the choices, one page of games with a link to
// the viewer each, and the share of best discards per game kind. GamesPage
// (page.js) decides what to show; this file only shows it.
(function () {
  "use strict";

  var text = L10n.text;
  var $ = BalvekDom.byId, element = BalvekDom.element;

  function options(select, values, labels, selected) {
    var key = values.join("\n");
    if (select.dataset.values !== key) {
      select.textContent = "";
      values.forEach(function (v, i) {
        var o = element("option", "", labels[i]);
        o.value = v;
        select.appendChild(o);
      });
      select.dataset.values = key;
    }
    select.value = selected;
  }

  function show(list) {
    options($("player"), list.players, list.players.map(function (p) { return p || text("review.noName"); }),
            list.player);
    options($("kind"), [""].concat(list.kinds), [text("games.allKinds")].concat(list.kinds.map(function (k) {
      return text("review.kind." + k);
    })), list.kind);
    var body = $("games").tBodies[0];
    var rows = document.createDocumentFragment();
    list.rows.forEach(function (r) {
      var tr = element("tr");
      var th = element("th", "when", r.when);
      th.scope = "row";
      tr.appendChild(th);
      tr.appendChild(element("td", "", r.kind));
      var who = element("td", "players");
      r.players.forEach(function (p) {
        var span = element("span", p.owner ? "player owner" : "player", p.name + " " + p.score.toLocaleString());
        who.appendChild(span);
      });
      tr.appendChild(who);
      tr.appendChild(element("td", "num", r.place));
      tr.appendChild(element("td", "num", r.best));
      var cell = element("td");
      var a = element("a", "", text("games.open"));
      a.href = r.link;
      a.setAttribute("aria-label", text("games.openGame", r.when));
      cell.appendChild(a);
      tr.appendChild(cell);
      rows.appendChild(tr);
    });
    body.textContent = "";
    body.appendChild(rows);
    $("pageText").textContent = list.total ? text("games.pageOf", list.from + 1, list.from + list.rows.length,
                                                  list.total) : BalvekRange.isAll(list.range) ? "" : text("games.rangeNone");
    rangeControl.show(list.range);
    $("previousPage").disabled = list.page <= 0;
    $("nextPage").disabled = list.page >= list.pages - 1;
    var shares = $("shares");
    shares.textContent = "";
    shares.appendChild(BalvekReviewShare.table(document, list.shares));
    document.body.dataset.rows = String(list.rows.length);
    document.body.dataset.total = String(list.total);
  }

  var page;
  var view = {
    progress: function (done, total, phase) {
      if (phase === "replay") {
        $("progress").max = Math.max(1, total);
        $("progress").value = done;
        document.title = text("games.titleProgress", done, total);
      }
    },
    status: function (message, isError) {
      $("status").textContent = message;
      $("status").classList.toggle("error", !!isError);
    },
    running: function (isRunning) {
      $("stop").disabled = !isRunning;
      $("progress").hidden = !isRunning;
      if (!isRunning) document.title = text("games.titleCount", page.run ? page.run.entries.length : 0);
    },
    show: show
  };

  BalvekDom.translate("games.title");

  page = new GamesPage(window.external, view);
  window.gamesPage = page;
  // The range is kept for the next opening of the page.
  var rangeControl = BalvekRange.control(document, $("range"), function (range) {
    BalvekRange.save(window.localStorage, range);
    page.setRange(range);
  });
  page.range = BalvekRange.load(window.localStorage);
  rangeControl.show(page.range);
  $("player").addEventListener("change", function () { page.choose($("player").value, undefined); });
  $("kind").addEventListener("change", function () { page.choose(undefined, $("kind").value); });
  $("previousPage").addEventListener("click", function () { page.turn(-1); });
  $("nextPage").addEventListener("click", function () { page.turn(1); });
  $("stop").addEventListener("click", function () { page.stop(); });
  page.start();
})();
