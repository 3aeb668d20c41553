// The statistics page's document: progress, status, the table and the charts
// (Chart.js, from the system's package). StatsPage (page.js) decides what to
// show; this file only shows it. The players' table may hold thousands of
// players: only the rows in view are in the document, and a refresh changes
// their texts in place.
(function () {
  "use strict";

  function $(id) { return document.getElementById(id); }
  var text = L10n.text;

  var COLORS = ["#3b7dd8", "#48a868", "#e0a030", "#d04848", "#8a5cc8", "#40a8b8"];
  var TREND_POINTS = 400;  // at most this many points of a trend are drawn
  var charts = {};
  var waiting = {};        // configs of charts not made yet, by canvas id
  var making = false;      // a task that makes the next waiting chart is planned
  var afterCharts = [];    // called once no chart is waiting
  var chartsAvailable = typeof Chart === "function";

  function percent(v) { return v === null || v === undefined ? null : Math.round(1000 * v) / 10; }

  // ---- texts -------------------------------------------------------------------

  document.documentElement.lang = L10n.language();
  document.title = text("stats.title");
  Array.prototype.forEach.call(document.querySelectorAll("[data-text]"), function (element) {
    element.textContent = text(element.getAttribute("data-text"));
  });
  $("search").placeholder = text("stats.searchPlaceholder");

  // ---- charts ------------------------------------------------------------------

  // Making or drawing a chart anew costs Chart.js tens of milliseconds:
  // each chart is done in a task of its own, so that no task holds the page
  // long. A chart is made once; later drawings change its data in place,
  // which costs far less than new options.
  //
  // A chart out of sight waits until it comes into view (or the page is
  // printed): a change of range or kind draws at once only what is seen.
  var chartInView = {};  // canvas id -> false while out of sight
  var running = true;    // a run goes on (or is to come): one chart per task
  if (typeof IntersectionObserver === "function") {
    var chartObserver = new IntersectionObserver(function (entries) {
      entries.forEach(function (entry) { chartInView[entry.target.id] = entry.isIntersecting; });
      planCharts();
    });
    Array.prototype.forEach.call(document.querySelectorAll(".chart canvas"), function (canvas) {
      chartObserver.observe(canvas);
    });
  }
  function dueCharts() {
    return Object.keys(waiting).filter(function (id) { return !charts[id] || chartInView[id] !== false; });
  }

  function drawWaitingChart(id) {
    making = false;
    if (id === undefined) id = dueCharts()[0];
    if (id === undefined || !(id in waiting)) return;
    var config = waiting[id];
    delete waiting[id];
    var existing = charts[id];
    if (!existing) {
      config.options = config.options || {};
      config.options.animation = false;
      config.options.maintainAspectRatio = false;
      charts[id] = new Chart($(id).getContext("2d"), config);
    } else {
      // The bounds of an axis that change with the data (config.limits: {axis: {min, max}}).
      Object.keys(config.limits || {}).forEach(function (axis) {
        Object.assign(existing.options.scales[axis], config.limits[axis]);
      });
      existing.data.labels = config.data.labels;
      config.data.datasets.forEach(function (set, i) {
        existing.data.datasets[i].label = set.label;
        existing.data.datasets[i].data = set.data;
        if (set.backgroundColor) existing.data.datasets[i].backgroundColor = set.backgroundColor;
      });
      existing.update("none");
    }
    // After a run every chart due is drawn in this task: nothing else waits.
    if (!running && dueCharts().length) return drawWaitingChart();
    planCharts();
  }

  function planCharts() {
    if (making) return;
    if (!dueCharts().length) {
      var callbacks = afterCharts;
      afterCharts = [];
      callbacks.forEach(function (callback) { callback(); });
      return;
    }
    making = true;
    setTimeout(function () { drawWaitingChart(); }, 0);
  }

  // Every chart as it is now, those out of sight too: for paper, and for
  // the report of what the charts show.
  function drawAllCharts() {
    Object.keys(waiting).forEach(function (id) { drawWaitingChart(id); });
  }
  window.addEventListener("beforeprint", drawAllCharts);

  function whenChartsMade(callback) {
    afterCharts.push(callback);
    planCharts();
  }

  function chart(id, config) {
    if (!chartsAvailable) return;
    waiting[id] = config;
    planCharts();
  }

  // Every step-th value of a long series (and its last): the line keeps its
  // shape, and drawing it costs the same at 40,000 games as at 400.
  function thin(values, step) {
    if (step <= 1) return values;
    var out = [];
    for (var i = 0; i < values.length; i += step) out.push(values[i]);
    if ((values.length - 1) % step) out.push(values[values.length - 1]);
    return out;
  }

  // The rating over the player's games and the rank as a step line, by game
  // number; the pointer shows the game's date. `history` is the player's
  // (BalvekStats: [record name, dan, rate, place, score] per game).
  var ratingHistory = [];
  function gameDate(x) {
    var entry = ratingHistory[Math.round(x) - 1];
    if (!entry) return "";
    var n = entry[0];
    return text("stats.chart.date", n.slice(0, 4), n.slice(4, 6), n.slice(6, 8), n.slice(8, 10));
  }
  function drawRating(history) {
    ratingHistory = history;
    var step = Math.ceil(history.length / TREND_POINTS), rates = [], ranks = [];
    for (var i = 0; i < history.length; ++i) {
      if (i % step === 0 || i === history.length - 1) rates.push({ x: i + 1, y: history[i][2] });
      // The rank's steps stay where they are: a change is a rise or a fall
      // at the game that shows it.
      if (i > 0 && history[i][1] !== history[i - 1][1]) ranks.push({ x: i + 1, y: history[i - 1][1] });
      if (i === 0 || i === history.length - 1 || history[i][1] !== history[i - 1][1])
        ranks.push({ x: i + 1, y: history[i][1] });
    }
    var limits = { x: { min: 1, max: Math.max(2, history.length) } };
    chart("ratingChart", {
      type: "line",
      limits: limits,
      data: {
        datasets: [
          { label: text("stats.chart.rating"), data: rates, yAxisID: "rate", borderColor: COLORS[0], pointRadius: 0 },
          { label: text("stats.chart.rank"), data: ranks, yAxisID: "rank", borderColor: COLORS[3], pointRadius: 0 }
        ]
      },
      options: {
        interaction: { mode: "nearest", axis: "x", intersect: false },
        scales: {
          x: { type: "linear", min: limits.x.min, max: limits.x.max, ticks: { precision: 0 }, title: { display: true, text: text("stats.chart.game") } },
          rate: { position: "left", title: { display: true, text: text("stats.chart.rating") } },
          rank: { position: "right", grid: { drawOnChartArea: false },
                  ticks: { stepSize: 1, callback: function (v) { return v === Math.round(v) ? BalvekStats.rankName(v) : ""; } } }
        },
        plugins: {
          tooltip: {
            callbacks: {
              title: function (items) { return items.length ? gameDate(items[0].parsed.x) : ""; },
              label: function (item) {
                return item.dataset.yAxisID === "rank" ? text("stats.chart.rank") + ": " + BalvekStats.rankName(item.parsed.y)
                                                       : text("stats.chart.rating") + ": " + item.parsed.y;
              }
            }
          }
        }
      }
    });
  }

  function drawCharts(player, kind) {
    var t = player ? player.all : null;
    var history = !player ? [] : kind ? player.kinds[kind].history : player.history;
    drawRating(history);
    $("rankSummary").textContent = BalvekStats.rankSummary(history);
    var threeOnly = player && Object.keys(player.kinds).every(function (k) { return k.charAt(0) === "3"; });
    var places = t ? (threeOnly ? t.places.slice(0, 3) : t.places) : [];
    chart("placeChart", {
      type: "bar",
      data: { labels: places.map(function (n, i) { return text("stats.chart.place" + (i + 1)); }),
              datasets: [{ label: text("stats.chart.games"), data: places, backgroundColor: COLORS }] },
      options: { plugins: { legend: { display: false } }, scales: { y: { ticks: { precision: 0 } } } }
    });

    var trend = player ? player.trend : { placement: [], winRate: [], dealInRate: [],
                                          window: BalvekStats.TREND_WINDOW };
    var step = Math.ceil(trend.placement.length / TREND_POINTS);
    var games = trend.placement.map(function (v, i) { return i + 1; });
    chart("trendChart", {
      type: "line",
      data: {
        labels: thin(games, step),
        datasets: [
          { label: text("stats.chart.avgPlacement", trend.window), data: thin(trend.placement, step), yAxisID: "place",
            borderColor: COLORS[0], pointRadius: 0 },
          { label: text("stats.chart.winRate"), data: thin(trend.winRate.map(percent), step), yAxisID: "rate",
            borderColor: COLORS[1], pointRadius: 0 },
          { label: text("stats.chart.dealInRate"), data: thin(trend.dealInRate.map(percent), step), yAxisID: "rate",
            borderColor: COLORS[3], pointRadius: 0 }
        ]
      },
      options: { scales: { place: { position: "left", reverse: true, min: 1, max: 4 },
                           rate: { position: "right", min: 0, grid: { drawOnChartArea: false } },
                           x: { title: { display: true, text: text("stats.chart.game") } } } }
    });

    chart("pointsChart", {
      type: "bar",
      data: {
        labels: [text("stats.chart.won"), text("stats.chart.dealtIn")],
        datasets: [{ label: text("stats.chart.handValue"), data: t ? [t.winValue, t.dealInValue] : [],
                     backgroundColor: COLORS[0] },
                   { label: text("stats.chart.scoreChange"), data: t ? [t.winScore, t.dealInScore] : [],
                     backgroundColor: COLORS[2] }]
      }
    });

    var yaku = t ? t.yaku.slice(0, 15) : [];
    chart("yakuChart", {
      type: "bar",
      data: { labels: yaku.map(function (y) { return y.name; }),
              datasets: [{ label: text("stats.chart.shareOfWins"), data: yaku.map(function (y) { return percent(y.share); }),
                           backgroundColor: COLORS[4] }] },
      options: { indexAxis: "y", plugins: { legend: { display: false } },
                 scales: { y: { ticks: { autoSkip: false, font: { size: 10 } } } } }
    });

    // Share of the player's rounds ready by each draw.
    var ready = [], labels = [], sum = 0;
    if (t) {
      for (var k = 1; k < t.ready.length; ++k) {
        sum += t.ready[k];
        labels.push(k);
        ready.push(percent(sum / t.rounds));
      }
    }
    chart("readyChart", {
      type: "line",
      data: { labels: labels, datasets: [{ label: text("stats.chart.readyBy"), data: ready,
                                           borderColor: COLORS[5], fill: false }] },
      options: { scales: { x: { title: { display: true, text: text("stats.chart.draw") } }, y: { min: 0 } } }
    });
  }

  // ---- the game kind filter ----------------------------------------------------

  function kindOptions(kinds, chosen) {
    var select = $("kind"), wanted = [""].concat(kinds);
    var current = Array.prototype.map.call(select.options, function (o) { return o.value; });
    if (current.length !== wanted.length || current.join("\n") !== wanted.join("\n")) {
      select.textContent = "";
      wanted.forEach(function (v) {
        var option = document.createElement("option");
        option.value = v;
        option.textContent = v === "" ? text("stats.allKinds") : BalvekStats.kindName(v);
        select.appendChild(option);
      });
    }
    select.value = chosen;
  }

  // ---- the players' table ------------------------------------------------------

  var COLUMNS = ["player"].concat(BalvekStats.report.COLUMNS);
  var rowHeight = 23;     // measured from the first row drawn
  var pool = [];          // the row elements in the document, reused
  var table = null;       // the last model's table
  var chosenName = "";

  // Headers are buttons: a click or Enter/Space sorts by the column.
  COLUMNS.forEach(function (column) {
    var th = document.createElement("th");
    th.scope = "col";
    th.setAttribute("data-column", column);
    var button = document.createElement("button");
    button.type = "button";
    button.textContent = BalvekStats.report.header(column);
    button.onclick = function () { userChange(function () { page.sortBy(column); }); };
    th.appendChild(button);
    $("head").appendChild(th);
  });

  function spacer() {
    var row = document.createElement("tr");
    row.className = "spacer";
    var cell = row.insertCell();
    cell.colSpan = COLUMNS.length;
    return row;
  }
  var topSpacer = spacer(), bottomSpacer = spacer();
  $("rows").appendChild(topSpacer);
  $("rows").appendChild(bottomSpacer);

  function newRow() {
    var row = document.createElement("tr");
    row.className = "row";
    row.tabIndex = 0;
    for (var i = 0; i < COLUMNS.length; ++i) row.insertCell();
    function choose() {
      var name = row.playerName;
      if (name !== undefined) userChange(function () { page.choosePlayer(name); });
    }
    row.onclick = choose;
    row.onkeydown = function (e) { if (e.key === "Enter") choose(); };
    $("rows").insertBefore(row, bottomSpacer);
    return row;
  }

  function setText(cell, value) {
    if (cell.textContent !== value) cell.textContent = value;
  }

  // Draws the rows that the box shows (and a few around them).
  function drawRows() {
    if (!table) return;
    var box = $("tableBox"), rows = table.rows;
    var first = Math.max(0, Math.floor(box.scrollTop / rowHeight) - 2);
    var count = Math.min(rows.length - first, Math.ceil(box.clientHeight / rowHeight) + 5);
    if (count < 0) count = 0;
    while (pool.length < count) pool.push(newRow());
    topSpacer.firstChild.style.height = first * rowHeight + "px";
    bottomSpacer.firstChild.style.height = Math.max(0, rows.length - first - count) * rowHeight + "px";
    var noName = text("stats.noName");
    for (var i = 0; i < pool.length; ++i) {
      var row = pool[i];
      if (i >= count) {
        if (!row.hidden) row.hidden = true;
        row.playerName = undefined;
        continue;
      }
      var entry = rows[first + i];
      if (row.hidden) row.hidden = false;
      row.playerName = entry.name;
      var chosen = entry.name === chosenName ? "row chosen" : "row";
      if (row.className !== chosen) row.className = chosen;
      var cells = row.cells;
      setText(cells[0], entry.name || noName);
      for (var c = 1; c < COLUMNS.length; ++c) setText(cells[c], BalvekStats.report.format(entry.figures, COLUMNS[c]));
    }
    if (count && pool[0].offsetHeight && pool[0].offsetHeight !== rowHeight) {
      rowHeight = pool[0].offsetHeight;
      drawRows();
    }
  }

  var scrollPending = false;
  $("tableBox").addEventListener("scroll", function () {
    if (scrollPending) return;
    scrollPending = true;
    requestAnimationFrame(function () { scrollPending = false; drawRows(); });
  });

  // The table (with its count of players shown) is drawn while it is in
  // sight, or once a run has ended; else its last model waits until it is.
  var tableInView = typeof IntersectionObserver !== "function";
  var tableWaiting = null;
  if (!tableInView) {
    var inView = {};
    var observer = new IntersectionObserver(function (entries) {
      entries.forEach(function (entry) { inView[entry.target.id] = entry.isIntersecting; });
      tableInView = !!(inView.shown || inView.tableBox);
      if (tableInView && tableWaiting) drawTable(tableWaiting);
    });
    observer.observe($("shown"));
    observer.observe($("tableBox"));
  }

  function drawTable(model) {
    tableWaiting = null;
    table = model.table();
    chosenName = model.chartPlayer;
    Array.prototype.forEach.call($("head").cells, function (th) {
      var column = th.getAttribute("data-column");
      var sort = column === model.sort.column ? (model.sort.descending ? "descending" : "ascending") : "none";
      if (th.getAttribute("aria-sort") !== sort) th.setAttribute("aria-sort", sort);
    });
    setText($("shown"), text("stats.shownCount", table.rows.length, table.players));
    drawRows();
  }

  // ---- the view ----------------------------------------------------------------

  var CHARTS_MS = 2000;
  var chartShown = null;  // what the charts show: player, kind and games
  var chartPlayer = null, chartsDrawn = 0;
  // The share of best discards of the charts' player, read from the review's
  // cache entries once the run is over (two runs at once would share the worker's pace).
  var reviewSharePlayer = null;
  function showReviewShare(shown) {
    var name = shown ? shown.name : "", cut = { from: page.tally.from, to: page.tally.to };
    var key = [name, cut.from, cut.to].join("\n");
    if (key === reviewSharePlayer) return;
    reviewSharePlayer = key;
    BalvekReviewShare.show(window.external, $("reviewShare"), name, cut);
  }
  var view = {
    progress: function (done, total) {
      $("progress").max = Math.max(total, 1);
      $("progress").value = Math.min(done, total);
      $("counter").textContent = total ? done + "/" + total : "";
      // The window's title shows the progress too, for a window out of sight.
      if ($("analyze").disabled) {
        document.title = total ? text("stats.docTitle.progress", done, total) : text("stats.docTitle.running");
      }
    },
    status: function (line, isError) {
      $("status").textContent = line;
      $("status").className = isError ? "error" : "";
    },
    running: function (isRunning) {
      if (isRunning) runStarted = Date.now();
      else runMs = Date.now() - runStarted;
      $("stop").disabled = !isRunning;
      $("analyze").disabled = isRunning;
      document.title = isRunning ? text("stats.docTitle.running") : text("stats.docTitle.done", shownRecords);
      if (!isRunning && tableWaiting) drawTable(tableWaiting);
      if (!isRunning && reportPort) setTimeout(function () { reportTo("run"); }, 500);
    },
    show: function (model) {
      running = model.running;
      shownRecords = model.records;
      kindOptions(model.kinds, model.filter.kind);
      if (tableInView) drawTable(model);
      else tableWaiting = model;
      var shown = model.chart;
      // Charts are drawn again only when what they show has changed, and
      // while a run goes on at most once per CHARTS_MS for the same player:
      // they cost more than the rest of a refresh.
      var player = shown ? [shown.name, model.filter.kind, JSON.stringify(model.range)].join("\n") : "";
      var last = shown && shown.history.length ? shown.history[shown.history.length - 1][0] : "";
      var key = shown ? player + "\n" + shown.all.games + "\n" + last : "";
      var now = Date.now();
      if (key !== chartShown && (player !== chartPlayer || !model.running || now - chartsDrawn >= CHARTS_MS)) {
        chartShown = key;
        chartPlayer = player;
        chartsDrawn = now;
        $("chartPlayer").textContent = shown ? text("stats.chartsOf", shown.name || text("stats.noName"),
                                                    shown.all.games) : text("stats.noChart");
        drawCharts(shown, model.filter.kind);
      }
      if (!model.running) showReviewShare(shown);
    },
    // The next frame's rendering (style, layout, paint) runs after its
    // animation-frame callbacks; a task posted from one runs once it is done.
    settled: function (callback) {
      var called = false;
      function once() {
        if (called) return;
        called = true;
        callback();
      }
      requestAnimationFrame(function () { setTimeout(once, 0); });
      setTimeout(once, 1000);  // a window out of sight draws no frames
    }
  };

  // "?report=PORT": when a run ends, and after each change the user makes
  // to the table, what the page shows is posted to 127.0.0.1:PORT, for the
  // tests of the page in the client's web view.
  var shownRecords = 0;
  var runStarted = 0, runMs = 0;  // the last run's length
  var reportPort = (/[?&]report=(\d{1,5})(&|$)/.exec(location.search) || [])[1];

  // Pixels drawn on each chart, so that a blank chart shows.
  function ink() {
    var out = {};
    Object.keys(charts).forEach(function (id) {
      var canvas = $(id), data = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
      var n = 0;
      for (var i = 3; i < data.length; i += 4) if (data[i]) ++n;
      out[id] = n;
    });
    return out;
  }

  // For the report: the run's length, the longest the page's event loop was
  // kept from a 50 ms timer (how responsive the page stayed) since it was
  // opened and during the run, and the script errors seen.
  var lag = { max: 0, run: 0, last: 0 };
  var scriptErrors = [];
  if (reportPort) {
    window.addEventListener("error", function (e) { scriptErrors.push(e.message); });
    // The page scrolled: the places have moved.
    var scrolled = null;
    window.addEventListener("scroll", function () {
      clearTimeout(scrolled);
      scrolled = setTimeout(function () { reportTo("scroll"); }, 300);
    });
    lag.last = Date.now();
    setInterval(function () {
      var now = Date.now(), delay = now - lag.last - 50;
      lag.max = Math.max(lag.max, delay);
      if ($("analyze").disabled) lag.run = Math.max(lag.run, delay);
      lag.last = now;
    }, 50);
  }

  // What the table shows: its header texts, the sort, the rows in the
  // document (as the user sees them) and the count of players shown, with
  // the places (x, y, width, height in the view) of what a user points at.
  function place(element) {
    var r = element.getBoundingClientRect();
    return [Math.round(r.left), Math.round(r.top), Math.round(r.width), Math.round(r.height)];
  }
  function tableReport() {
    var rows = [], rowPlaces = [];
    pool.forEach(function (row) {
      if (row.hidden) return;
      rows.push(Array.prototype.map.call(row.cells, function (c) { return c.textContent; }));
      rowPlaces.push(place(row));
    });
    var headers = {};
    Array.prototype.forEach.call($("head").cells, function (th) { headers[th.getAttribute("data-column")] = place(th); });
    return { headers: Array.prototype.map.call($("head").cells, function (th) { return th.textContent; }),
             sort: [page.sort.column, page.sort.descending ? "descending" : "ascending"], rows: rows,
             shown: $("shown").textContent, chartPlayer: $("chartPlayer").textContent, filter: page.filter,
             range: page.range, changeCosts: changeCosts, rankSummary: $("rankSummary").textContent,
             rangePressed: rangeControl.buttons.map(function (b) { return b.getAttribute("aria-pressed"); }),
             places: { search: place($("search")), minGames: place($("minGames")), headers: headers, rows: rowPlaces,
                       range: rangeControl.buttons.map(place), kind: place($("kind")), from: place(rangeControl.inputs.from),
                       to: place(rangeControl.inputs.to),
                       box: place($("tableBox")) } };
  }

  function reportTo(what) {
    var request = new XMLHttpRequest();
    request.open("POST", "http://127.0.0.1:" + reportPort + "/" + what);
    request.setRequestHeader("Content-Type", "text/plain");
    var report = { table: tableReport(), language: L10n.language(), title: document.title };
    if (what === "run") {
      report.figures = page.figures();
      report.counts = page.run ? page.run.counts : null;
      report.refused = page.run ? page.run.refused : null;
      report.status = $("status").textContent;
      report.error = $("status").className === "error";
      report.notice = $("notice").textContent;
      drawAllCharts();
      report.ink = ink();
      report.runMs = runMs;
      report.endedAt = runStarted + runMs;  // the run's end, in ms since 1970
      report.maxLagMs = lag.max;
      report.maxLagRunMs = lag.run;
      report.scriptErrors = scriptErrors;
      report.drawCosts = page.costs;
    }
    request.send(JSON.stringify(report));
  }

  // A change the user made: drawn, then reported once it is on the screen
  // with the charts it changed. What a range or a game kind cost from the
  // click until then is kept for the report (changeCosts: [what, ms]).
  var changeCosts = [];
  function userChange(change, what) {
    var began = performance.now();
    change();
    if (!reportPort) return;
    whenChartsMade(function () {
      view.settled(function () {
        if (what) changeCosts.push([what, Math.round(performance.now() - began)]);
        if (page.finished) reportTo("table");
      });
    });
  }

  var page = new StatsPage(window.external, view);
  window.statsPage = page;
  // The range is kept for the next opening of the page.
  var rangeControl = BalvekRange.control(document, $("range"), function (range) {
    BalvekRange.save(window.localStorage, range);
    rangeControl.show(range);
    userChange(function () { page.setRange(range); }, "range");
  });
  page.range = BalvekRange.load(window.localStorage);
  rangeControl.show(page.range);
  $("analyze").onclick = function () { page.start(); };
  $("stop").onclick = function () { page.stop(); };
  $("kind").onchange = function () {
    userChange(function () { page.setFilter({ kind: $("kind").value }); }, "kind");
  };
  // Typing draws once the keys pause.
  var searchTimer = null;
  $("search").oninput = function () {
    clearTimeout(searchTimer);
    searchTimer = setTimeout(function () {
      userChange(function () { page.setFilter({ search: $("search").value }); });
    }, 150);
  };
  $("minGames").oninput = function () {
    userChange(function () { page.setFilter({ minGames: $("minGames").value }); });
  };
  $("saveCsv").onclick = function () { page.save("csv"); };
  $("saveHtml").onclick = function () { page.save("html"); };
  if (!chartsAvailable) $("notice").textContent = text("stats.noCharts");
  // The charts are made empty with the page (making one costs Chart.js tens
  // of milliseconds, which would otherwise hold up the run's first
  // drawing), and the run begins once they are on the screen.
  drawCharts(null, "");
  whenChartsMade(function () { view.settled(function () { page.start(); }); });
})();
