// The replay viewer's document: the moves, the table at a step and the
// discard review beside it. ReplayPage (page.js) decides what to show; this
// file only shows it.
(function () {
  "use strict";

  var TILES = "../common/tiles/";
  var PLACES = ["bottom", "right", "top", "left"];
  var text = L10n.text;

  var $ = BalvekDom.byId, element = BalvekDom.element;

  var game = null;
  var gameType = 0;

  function tile(id, extra) {
    var img = BalvekTiles.image(document, TILES, id, gameType);
    if (extra) img.className += " " + extra;
    return img;
  }

  function nameOf(seat) { return game.names[seat] || text("review.noName"); }
  function roundText(seed) { return text("replay.round", text("replay.wind." + (Math.floor(seed / 4) % 4)), seed % 4 + 1); }

  // The seats around the table: the owner at the bottom, the next seat to
  // play on the right; a three-player game leaves the top empty.
  function placeOf(seat) {
    var n = game.three ? 3 : 4;
    var k = (seat - game.owner + n) % n;
    return game.three && k === 2 ? "left" : PLACES[k];
  }

  function meldGroup(meld) {
    var group = element("span", "meld");
    meld.tiles.forEach(function (id, i) {
      var hidden = meld.type === BalvekTable.ANKAN && (i === 0 || i === 3);
      group.appendChild(tile(hidden ? -1 : id, i === 0 && meld.from !== undefined &&
                             meld.type !== BalvekTable.ANKAN && meld.type !== BalvekTable.NUKI ? "sideways" : ""));
    });
    group.title = text("replay.naki." + meld.type);
    return group;
  }

  function drawSeat(box, seat, step) {
    var t = step.table;
    box.textContent = "";
    var head = element("h3", "who");
    head.appendChild(element("span", "name", nameOf(seat)));
    head.appendChild(element("span", "score", t.scores[seat].toLocaleString()));
    if (t.dealer === seat) head.appendChild(element("span", "badge dealer", text("replay.dealer")));
    if (t.riichi[seat]) head.appendChild(element("span", "badge riichi", text("replay.riichi")));
    if (t.turn === seat) head.appendChild(element("span", "badge turn", text("replay.turn")));
    box.appendChild(head);

    var river = element("div", "river");
    river.setAttribute("role", "img");
    river.setAttribute("aria-label", text("replay.discards", nameOf(seat)));
    t.discards[seat].forEach(function (d) {
      var img = tile(d.tile, (d.riichi ? "sideways" : "") + (d.called ? " called" : ""));
      if (d.riichi) img.alt += " (" + text("replay.riichiMark") + ")";
      if (d.called) img.alt += " (" + text("replay.calledMark") + ")";
      river.appendChild(img);
    });
    box.appendChild(river);

    var row = element("div", "handrow");
    var hand = element("span", "hand");
    hand.setAttribute("role", "img");
    hand.setAttribute("aria-label", text("replay.hand", nameOf(seat)));
    var tiles = t.hands[seat].slice();
    var drawn = t.turn === seat && t.drawn >= 0 ? t.drawn : -1;
    if (drawn >= 0) tiles.splice(tiles.indexOf(drawn), 1);
    tiles.sort(function (a, b) { return a - b; });
    tiles.forEach(function (id) { hand.appendChild(tile(id)); });
    if (drawn >= 0) hand.appendChild(tile(drawn, "drawn"));
    row.appendChild(hand);
    if (t.melds[seat].length) {
      var melds = element("span", "melds");
      melds.setAttribute("aria-label", text("replay.melds", nameOf(seat)));
      t.melds[seat].forEach(function (m) { melds.appendChild(meldGroup(m)); });
      row.appendChild(melds);
    }
    box.appendChild(row);

    if (seat === game.owner) {
      var info = element("p", "syanten");
      var s = step.syanten;
      var state = s < 0 ? text("replay.complete") : s === 0 ? text("replay.tenpai") : String(s);
      info.textContent = text("replay.syanten", state) + " · " + text("replay.waits", step.machi.length ?
          step.machi.map(BalvekTiles.kindLabel).join(" ") : text("replay.noWaits"));
      box.appendChild(info);
    }
  }

  function lastEvent(t) {
    var last = t.last;
    if (!last) return "";
    var who = last.who >= 0 ? nameOf(last.who) : "";
    var tileName = last.tile >= 0 ? BalvekTiles.label(last.tile, gameType) : "";
    switch (last.what) {
      case "begin": return text("replay.event.scene");
      case "tsumo": return text("replay.event.tsumo", who, tileName);
      case "dahai": return text("replay.event.dahai", who, tileName);
      case "naki": return text("replay.event.naki", who, text("replay.naki." + last.type));
      case "reach": return text("replay.event.reach", who);
      case "agari": return text("replay.event.agari");
      default: return text("replay.event.ryuukyoku");
    }
  }

  function changes(sc, integers) {
    var table = element("table", "changes");
    table.appendChild(element("caption", "", text("replay.changes")));
    var body = element("tbody");
    for (var s = 0; s < (game.three ? 3 : 4); ++s) {
      var tr = element("tr");
      var th = element("th", "", nameOf(s));
      th.scope = "row";
      tr.appendChild(th);
      var delta = Math.round((integers ? sc[2 * s + 1] : sc[2 * s + 1]) * 100);
      tr.appendChild(element("td", delta > 0 ? "up" : delta < 0 ? "down" : "", (delta > 0 ? "+" : "") + delta));
      body.appendChild(tr);
    }
    table.appendChild(body);
    return table;
  }

  function drawResult(box, results) {
    box.textContent = "";
    box.hidden = !results.length;
    results.forEach(function (r) {
      var part = element("section", "result");
      if (r.what === "agari") {
        part.appendChild(element("h3", "", r.from === r.who ? text("replay.win", nameOf(r.who)) :
                                 text("replay.ron", nameOf(r.who), nameOf(r.from))));
        var list = element("ul", "yaku");
        for (var i = 0; i + 1 < r.yaku.length; i += 2) {
          if (r.yaku[i + 1] > 0) list.appendChild(element("li", "", text("yaku." + r.yaku[i]) + " " +
                                                          text("replay.han", r.yaku[i + 1])));
        }
        r.yakuExtra.forEach(function (id) {
          list.appendChild(element("li", "", text("yaku." + id) + " " + text("replay.yakuman")));
        });
        part.appendChild(list);
        part.appendChild(element("p", "", text("replay.fuPoints", r.fu, r.points.toLocaleString())));
        part.appendChild(changes(r.sc));
      } else {
        var kind = r.type ? text("replay.draw." + r.type) : text("replay.draw");
        part.appendChild(element("h3", "", kind));
        if (!r.type || r.type === "nm") {
          var ready = element("ul", "ready");
          for (var s = 0; s < (game.three ? 3 : 4); ++s)
            ready.appendChild(element("li", "", nameOf(s) + ": " + text(r.ready[s] ? "replay.ready" : "replay.notReady")));
          part.appendChild(ready);
        }
        part.appendChild(changes(r.sc, true));
      }
      box.appendChild(part);
    });
  }

  function drawCenter(step) {
    var t = step.table;
    $("round").textContent = roundText(t.scene.seed);
    $("honba").textContent = text("replay.honba", t.scene.honba) + " · " + text("replay.sticks", t.scene.sticks);
    var dora = $("dora");
    dora.textContent = "";
    t.dora.forEach(function (id) { dora.appendChild(tile(id)); });
    $("event").textContent = lastEvent(t);
    drawResult($("result"), t.results);
  }

  function drawReview(shown) {
    var body = $("candidates").tBodies[0];
    body.textContent = "";
    $("candidates").hidden = !shown;
    if (!shown) {
      $("reviewNote").textContent = text("review.none");
      return;
    }
    var d = game.decisions[shown.decision].decision;
    $("reviewNote").textContent = text(shown.made ? "review.made" : "review.toChoose");
    BalvekReview.candidates(shown.review).forEach(function (c) {
      var tr = element("tr");
      tr.dataset.kind = String(c.kind);
      var chosen = c.kind === d.discard, best = d.best.indexOf(c.kind) >= 0;
      if (chosen) tr.className += " chosen";
      if (best) tr.className += " best";
      var th = element("th");
      th.scope = "row";
      th.appendChild(BalvekTiles.image(document, TILES, c.kind * 4 + 1, gameType));
      th.appendChild(element("span", "kind", BalvekTiles.kindLabel(c.kind)));
      tr.appendChild(th);
      tr.appendChild(element("td", "", String(c.shanten)));
      tr.appendChild(element("td", "", String(c.acceptance)));
      var marks = [];
      if (chosen) marks.push(text("review.chosen"));
      if (best) marks.push(text("review.bestMark"));
      tr.appendChild(element("td", "", marks.join(", ")));
      body.appendChild(tr);
    });
  }

  function drawGame(g) {
    game = g;
    gameType = g.entry.gameType;
    var e = g.entry;
    var name = e.name;
    var when = text("games.when", name.slice(0, 4), name.slice(4, 6), name.slice(6, 8), name.slice(8, 10));
    $("record").textContent = when + " · " + text("review.kind." + e.kind) + " · " +
        e.players.map(function (p, s) { return (p || text("review.noName")) + " " + e.scores[s].toLocaleString(); })
         .join(" / ");
    var s = g.summary;
    $("summary").textContent = text("review.summaryText", s.decisions, s.best,
                                    s.decisions ? (100 * s.best / s.decisions).toFixed(1) + "%" : "-", s.givenUp);
    var lost = $("lost");
    lost.textContent = "";
    var any = false;
    g.decisions.forEach(function (item) {
      if (item.best) return;
      any = true;
      var d = item.decision;
      var seed = page.steps[item.step].table.scene.seed;
      var where = roundText(seed);
      var label = d.shanten > d.bestShanten ?
          text("review.lostShanten", where, d.turn + 1, BalvekTiles.kindLabel(d.discard), d.shanten, d.bestShanten) :
          text("review.lostItem", where, d.turn + 1, BalvekTiles.kindLabel(d.discard), d.acceptance,
               d.best.map(BalvekTiles.kindLabel).join(" "), d.bestAcceptance);
      var li = element("li");
      var button = element("button", "jump", label);
      button.type = "button";
      button.addEventListener("click", function () { page.go(item.before); });
      li.appendChild(button);
      lost.appendChild(li);
    });
    if (!any) lost.appendChild(element("li", "", text("review.noLost")));

    var slider = $("slider");
    slider.max = String(g.steps - 1);
    slider.disabled = false;
    ["first", "previousRound", "previous", "next", "nextRound", "last"].forEach(function (id) { $(id).disabled = false; });
    document.body.classList.toggle("three", g.three);
  }

  function show(step, index, review) {
    for (var s = 0; s < (game.three ? 3 : 4); ++s) drawSeat($("seat-" + placeOf(s)), s, step);
    drawCenter(step);
    drawReview(review);
    ReplayValuesView.show(page, step, index, review, gameType, game.three);
    $("slider").value = String(index);
    $("stepText").textContent = text("replay.stepOf", index + 1, page.steps.length);
    if (!document.body.dataset.shownMs) document.body.dataset.shownMs = String(Math.round(performance.now()));
    document.body.dataset.step = String(index);
    document.title = text("replay.titleStep", roundText(step.table.scene.seed), index + 1, page.steps.length);
  }

  // Export (mjai): the game's events saved where the player chooses.
  function exportMjai(record) {
    var button = $("mjai"), status = $("status");
    button.disabled = true;
    status.classList.remove("error");
    status.textContent = text("mjai.saving");
    BalvekMjai.save(window.external, record, function (message, saved) {
      button.disabled = false;
      status.textContent = message;
      status.classList.toggle("error", !saved && message !== "");
    });
  }

  var view = {
    loaded: function (g) { $("status").textContent = ""; drawGame(g); },
    show: show,
    failed: function (message) {
      $("status").textContent = message;
      $("status").classList.add("error");
      document.body.dataset.failed = "1";
      document.title = text("replay.titleFailed");
    }
  };

  BalvekDom.translate("replay.title");

  var page = new ReplayPage(window.external, view);
  window.replayPage = page;
  var buttons = { first: page.first, previousRound: page.previousRound, previous: page.previous, next: page.next,
                  nextRound: page.nextRound, last: page.last };
  Object.keys(buttons).forEach(function (id) {
    $(id).addEventListener("click", function () { buttons[id].call(page); });
  });
  $("slider").addEventListener("input", function () { page.go(Number($("slider").value)); });
  $("print").addEventListener("click", function () { window.print(); });
  // The keys move the game wherever the focus is, the slider included.
  document.addEventListener("keydown", function (e) {
    if (e.altKey || e.ctrlKey || e.metaKey) return;
    if (page.key(e.key)) e.preventDefault();
  }, true);

  var record = ReplayPage.recordFromQuery(location.search);
  $("mjai").disabled = !record;
  $("mjai").addEventListener("click", function () { exportMjai(record); });
  if (!record) {
    view.failed(text("replay.noRecord"));
  } else {
    $("status").textContent = text("replay.loading", record);
    page.open(record);
  }
})();
