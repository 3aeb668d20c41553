// The hand calculator's document: the settings form and what
// BalvekCalculator (calculator.js) works out of it, drawn again at every
// change. This file only reads the form and draws.
(function () {
  "use strict";

  var TILES = "../common/tiles/";
  var text = L10n.text;
  var $ = BalvekDom.byId, element = BalvekDom.element;
  var form = $("settings");
  var FIELDS = ["hand", "dora", "ura", "round", "seat", "riichi", "ippatsu", "last", "rinshan", "chankan", "first",
                "honba", "sticks", "three", "red", "win"];
  var gameType = 0;

  function tile(id) { return BalvekTiles.image(document, TILES, id, gameType); }

  function read() {
    var s = {};
    FIELDS.forEach(function (name) {
      var e = form.elements[name] || $(name);
      s[name] = e.type === "checkbox" ? e.checked : e.value;
    });
    return s;
  }

  function write(s) {
    FIELDS.forEach(function (name) {
      var e = form.elements[name] || $(name);
      if (e.type === "checkbox") e.checked = s[name];
      else if (name !== "win") e.value = String(s[name]);
    });
  }

  function windOptions(select, count) {
    var value = select.value;
    select.textContent = "";
    for (var w = 0; w < count; ++w) {
      var option = element("option", "", text("replay.wind." + w));
      option.value = String(w);
      select.appendChild(option);
    }
    select.value = value && Number(value) < count ? value : "0";
  }

  // ---- what a win pays ---------------------------------------------------------

  var scores = BalvekAgari.pays;

  function pointsText(answer, settings, tsumo) {
    return BalvekAgari.valueText(answer, BalvekCalculator.payments(answer, settings, tsumo));
  }

  function drawWin(box, answer, tsumo, settings) {
    box.textContent = "";
    box.appendChild(element("h2", "", text(tsumo ? "hand.tsumoWin" : "hand.ronWin")));
    if (!answer.agari) {
      box.appendChild(element("p", "", text("hand.notComplete")));
      return;
    }
    var yaku = element("ul", "yaku");
    answer.yakuman.forEach(function (id) { yaku.appendChild(element("li", "", text("yaku." + id) + " " + text("replay.yakuman"))); });
    answer.yaku.forEach(function (y) { yaku.appendChild(element("li", "", text("yaku." + y[0]) + " " + text("replay.han", y[1]))); });
    if (!answer.yaku.length && !answer.yakuman.length) yaku.appendChild(element("li", "", text("hand.noYaku")));
    box.appendChild(yaku);
    if (answer.fuParts.length)
      box.appendChild(element("p", "fu", text("hand.fuParts") + ": " + answer.fuParts.map(BalvekAgari.fuPartText).join(", ")));
    if (!answer.yakuman.length) box.appendChild(element("p", "total", text("hand.fuHan", answer.fu, answer.han)));
    box.appendChild(element("p", "points", pointsText(answer, settings, tsumo)));
    var dealer = BalvekCalculator.dealerOf(settings) === 0;
    box.appendChild(element("p", "who", text(dealer ? "hand.asDealer" : "hand.asNonDealer")));
  }

  // A wait's cell: what it pays, or that it gives no yaku.
  function waitCell(answer, settings, tsumo) {
    return element("td", scores(answer) ? "" : "none", pointsText(answer, settings, tsumo));
  }

  function kindCell(tag, kind) {
    var cell = element(tag);
    if (tag === "th") cell.scope = "row";
    cell.appendChild(tile(kind * 4 + 1));
    cell.appendChild(element("span", "kind", BalvekTiles.kindLabel(kind)));
    return cell;
  }

  function drawWaits(waits, settings) {
    var body = $("waits").tBodies[0];
    body.textContent = "";
    waits.forEach(function (w) {
      var tr = element("tr");
      tr.appendChild(kindCell("th", w.kind));
      tr.appendChild(waitCell(w.ron, settings, false));
      tr.appendChild(waitCell(w.tsumo, settings, true));
      body.appendChild(tr);
    });
  }

  function drawDiscards(discards, settings) {
    var body = $("discards").tBodies[0];
    body.textContent = "";
    discards.forEach(function (d) {
      var tr = element("tr", d.best ? "best" : "");
      tr.appendChild(kindCell("th", d.kind));
      tr.appendChild(element("td", "number", String(d.shanten)));
      tr.appendChild(element("td", "number", String(d.acceptance)));
      tr.appendChild(element("td", "", d.waits ? (d.waits.length ? d.waits.map(BalvekAgari.waitText).join(", ") : text("replay.noWaits"))
                                               : ""));
      body.appendChild(tr);
    });
  }

  function drawTiles(result) {
    var box = $("tiles");
    box.textContent = "";
    var hand = element("span", "hand");
    hand.setAttribute("role", "img");
    hand.setAttribute("aria-label", text("hand.tilesLabel"));
    result.closed.forEach(function (id) { hand.appendChild(tile(id)); });
    box.appendChild(hand);
    result.melds.forEach(function (m) {
      var group = element("span", "meld");
      group.title = text("replay.naki." + m.type);
      m.tiles.forEach(function (id, i) { group.appendChild(tile(m.type === BalvekAgari.ANKAN && (i === 0 || i === 3) ? -1 : id)); });
      box.appendChild(group);
    });
    if (result.dora.length) {
      var dora = element("span", "dora");
      dora.appendChild(element("span", "", text("hand.dora") + ": "));
      result.dora.forEach(function (id) { dora.appendChild(tile(id)); });
      box.appendChild(dora);
    }
  }

  function drawWinChoices(result) {
    var select = $("win");
    var chosen = result.win ? String(result.win.machi >> 2) : "";
    select.textContent = "";
    result.wins.forEach(function (id) {
      var option = element("option", "", BalvekTiles.label(id, gameType));
      option.value = String(id >> 2);
      select.appendChild(option);
    });
    select.value = chosen;
  }

  function stateText(result) {
    if (result.error) return text("hand.title.error");
    if (result.syanten < 0) {
      var r = result.win.ron, t = result.win.tsumo;
      return text("hand.title.complete", scores(r) ? r.points : 0, scores(t) ? t.points : 0);
    }
    if (result.syanten === 0) {
      return result.waits ? text("hand.title.ready", result.waits.length) : text("hand.title.readyAfterDiscard");
    }
    return text("hand.title.syanten", result.syanten);
  }

  function draw() {
    var settings = read();
    var result;
    try {
      result = BalvekCalculator.analyze(window.external, settings);
    } catch (e) {
      result = { error: { key: "hand.error.calculator", at: String(e.message || e) }, closed: [], melds: [], dora: [] };
    }
    var s = result.settings || BalvekCalculator.settings(settings);
    gameType = result.gameType || 0;
    windOptions($("seat"), s.three ? 3 : 4);
    var status = $("status");
    status.classList.toggle("error", !!result.error && !!s.hand.trim());
    if (result.error) {
      status.textContent = s.hand.trim() ? text(result.error.key, result.error.at) : text("hand.start");
    } else {
      status.textContent = result.syanten < 0 ? text("replay.complete") :
          text("replay.syanten", result.syanten === 0 ? text("replay.tenpai") : String(result.syanten));
    }
    drawTiles(result);
    $("winPart").hidden = !result.win;
    if (result.win) {
      drawWinChoices(result);
      drawWin($("ronWin"), result.win.ron, false, s);
      drawWin($("tsumoWin"), result.win.tsumo, true, s);
    }
    $("waitsPart").hidden = !(result.waits && result.waits.length);
    if (result.waits) drawWaits(result.waits, s);
    $("discardsPart").hidden = !result.discards;
    if (result.discards) drawDiscards(result.discards, s);
    document.title = text("hand.titleState", stateText(result));
    document.body.dataset.state = result.error ? "error" : String(result.syanten);
  }

  BalvekDom.translate("hand.title");
  windOptions($("round"), 4);
  windOptions($("seat"), 4);
  var start = BalvekCalculator.fromQuery(location.search);
  windOptions($("seat"), start.three ? 3 : 4);
  write(start);
  if (start.win >= 0) {
    var option = element("option", "", "");
    option.value = String(start.win);
    $("win").appendChild(option);
    $("win").value = String(start.win);
  }
  form.addEventListener("submit", function (e) { e.preventDefault(); });
  form.addEventListener("input", function (e) {
    // A new hand wins on its last tile until another is chosen.
    if (e.target === $("hand")) $("win").value = "";
    draw();
  });
  form.addEventListener("change", draw);
  $("win").addEventListener("change", draw);
  // The hand's box is the first stop of Tab; it is not focused by itself:
  // a text box focused as the page opened kept the page from being drawn
  // under a Japanese locale (no input method on the test's display).
  draw();
})();
