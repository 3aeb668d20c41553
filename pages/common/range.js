// The range of games a page's figures follow: every game, the last N games
// of the selected player, or the games between two dates. A range is
// { last: N } (one of LASTS), { from: "YYYY-MM-DD", to: "YYYY-MM-DD" } (either
// may be empty: no bound) or {} for every game. A range comes down to a cut
// of record names (cut()): a record name begins with the game's date and
// hour, so one comparison of names tells whether a game is in it.
// The choice is kept in the page's localStorage (one for the client's pages).
var BalvekRange = (function () {
  "use strict";

  var LASTS = [50, 100, 500, 1000];
  var STORAGE_KEY = "balvek.range";
  var DATE = /^\d{4}-\d{2}-\d{2}$/;

  function normalize(range) {
    range = range || {};
    if (LASTS.indexOf(range.last) >= 0) return { last: range.last };
    var from = DATE.test(range.from) ? range.from : "", to = DATE.test(range.to) ? range.to : "";
    return from || to ? { from: from, to: to } : {};
  }

  function same(a, b) {
    a = normalize(a);
    b = normalize(b);
    return a.last === b.last && a.from === b.from && a.to === b.to;
  }

  function isAll(range) { return same(range, {}); }

  // "YYYY-MM-DD" -> the first eight digits of a record name of that day.
  function digits(date) { return date.replace(/-/g, ""); }
  function nextDay(date) {
    var d = new Date(Date.UTC(Number(date.slice(0, 4)), Number(date.slice(5, 7)) - 1, Number(date.slice(8, 10)) + 1));
    return d.toISOString().slice(0, 10);
  }

  // The record names in the range: from `from` on (none: "") and before
  // `to` (none: ""). `names` are the selected player's record names in
  // ascending order, which a "last N" range needs.
  function cut(range, names) {
    range = normalize(range);
    if (range.last) return { from: names.length > range.last ? names[names.length - range.last] : "", to: "" };
    return { from: range.from ? digits(range.from) : "", to: range.to ? digits(nextDay(range.to)) : "" };
  }

  function inCut(c, name) { return (!c.from || name >= c.from) && (!c.to || name < c.to); }

  function load(storage) {
    try {
      return normalize(JSON.parse(storage.getItem(STORAGE_KEY) || "{}"));
    } catch (e) {
      return {};  // no storage for this page, or a value that is not ours
    }
  }

  function save(storage, range) {
    try {
      storage.setItem(STORAGE_KEY, JSON.stringify(normalize(range)));
    } catch (e) {
      // the choice holds for this page only
    }
  }

  // The choice as the page shows it: a button for every game and for each
  // N of the last N games, and two dates, in `box`. `changed(range)` is
  // called when the user chooses another; show(range) marks the one chosen.
  function control(document, box, changed) {
    var buttons = [];
    function button(range, label) {
      var b = document.createElement("button");
      b.type = "button";
      b.textContent = label;
      b.range = range;
      b.addEventListener("click", function () { changed(range); });
      box.appendChild(b);
      buttons.push(b);
    }
    box.setAttribute("role", "group");
    box.setAttribute("aria-label", L10n.text("range.label"));
    var caption = document.createElement("span");
    caption.className = "rangeCaption";
    caption.textContent = L10n.text("range.label");
    box.appendChild(caption);
    button({}, L10n.text("range.all"));
    LASTS.forEach(function (n) { button({ last: n }, L10n.text("range.last", n.toLocaleString("en-US"))); });
    function date(key) {
      var label = document.createElement("label");
      label.appendChild(document.createTextNode(L10n.text("range." + key) + " "));
      var input = document.createElement("input");
      input.type = "date";
      input.className = "rangeDate";
      input.addEventListener("change", function () {
        changed({ from: inputs.from.value, to: inputs.to.value });
      });
      label.appendChild(input);
      box.appendChild(label);
      return input;
    }
    var inputs = {};
    inputs.from = date("from");
    inputs.to = date("to");
    return {
      show: function (range) {
        range = normalize(range);
        buttons.forEach(function (b) { b.setAttribute("aria-pressed", same(b.range, range) ? "true" : "false"); });
        if (inputs.from.value !== (range.from || "")) inputs.from.value = range.from || "";
        if (inputs.to.value !== (range.to || "")) inputs.to.value = range.to || "";
        box.classList.toggle("dates", !!(range.from || range.to));
      },
      buttons: buttons,
      inputs: inputs
    };
  }

  return { LASTS: LASTS, normalize: normalize, same: same, isAll: isAll, cut: cut, inCut: inCut, load: load,
           save: save, control: control };
})();
