// The statistics page's document: progress, status, filters, the table and
// the charts (Chart.js, from the system's package). StatsPage (page.js)
// decides what to show; this file only shows it.
(function () {
  "use strict";

  function $(id) { return document.getElementById(id); }

  var COLORS = ["#3b7dd8", "#48a868", "#e0a030", "#d04848", "#8a5cc8", "#40a8b8"];
  var charts = {};
  var chartsAvailable = typeof Chart === "function";

  function percent(v) { return v === null || v === undefined ? null : Math.round(1000 * v) / 10; }

  // A chart is made once; later drawings change its data in place, which
  // costs Chart.js far less than new options.
  function chart(id, config) {
    if (!chartsAvailable) return;
    var existing = charts[id];
    if (!existing) {
      config.options = config.options || {};
      config.options.animation = false;
      config.options.maintainAspectRatio = false;
      charts[id] = new Chart($(id).getContext("2d"), config);
      return;
    }
    existing.data.labels = config.data.labels;
    config.data.datasets.forEach(function (set, i) {
      existing.data.datasets[i].label = set.label;
      existing.data.datasets[i].data = set.data;
      if (set.backgroundColor) existing.data.datasets[i].backgroundColor = set.backgroundColor;
    });
    existing.update("none");
  }

  function drawCharts(player) {
    var t = player ? player.all : null;
    var threeOnly = player && Object.keys(player.kinds).every(function (k) { return k.charAt(0) === "3"; });
    var places = t ? (threeOnly ? t.places.slice(0, 3) : t.places) : [];
    chart("placeChart", {
      type: "bar",
      data: { labels: places.map(function (n, i) { return ["1st", "2nd", "3rd", "4th"][i]; }),
              datasets: [{ label: "games", data: places, backgroundColor: COLORS }] },
      options: { plugins: { legend: { display: false } }, scales: { y: { ticks: { precision: 0 } } } }
    });

    var trend = player ? player.trend : { placement: [], winRate: [], dealInRate: [], window: 0 };
    chart("trendChart", {
      type: "line",
      data: {
        labels: trend.placement.map(function (v, i) { return i + 1; }),
        datasets: [
          { label: "avg placement (last " + trend.window + " games)", data: trend.placement, yAxisID: "place",
            borderColor: COLORS[0], pointRadius: 0 },
          { label: "win rate %", data: trend.winRate.map(percent), yAxisID: "rate", borderColor: COLORS[1],
            pointRadius: 0 },
          { label: "deal-in rate %", data: trend.dealInRate.map(percent), yAxisID: "rate", borderColor: COLORS[3],
            pointRadius: 0 }
        ]
      },
      options: { scales: { place: { position: "left", reverse: true, min: 1, max: 4 },
                           rate: { position: "right", min: 0, grid: { drawOnChartArea: false } },
                           x: { title: { display: true, text: "game" } } } }
    });

    chart("pointsChart", {
      type: "bar",
      data: {
        labels: ["won", "dealt in"],
        datasets: [{ label: "hand value", data: t ? [t.winValue, t.dealInValue] : [], backgroundColor: COLORS[0] },
                   { label: "score change", data: t ? [t.winScore, t.dealInScore] : [], backgroundColor: COLORS[2] }]
      }
    });

    var yaku = t ? t.yaku.slice(0, 15) : [];
    chart("yakuChart", {
      type: "bar",
      data: { labels: yaku.map(function (y) { return y.name; }),
              datasets: [{ label: "% of wins", data: yaku.map(function (y) { return percent(y.share); }),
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
      data: { labels: labels, datasets: [{ label: "rounds ready by this draw %", data: ready,
                                           borderColor: COLORS[5], fill: false }] },
      options: { scales: { x: { title: { display: true, text: "draw" } }, y: { min: 0 } } }
    });
  }

  function options(select, values, names, chosen, allText) {
    var wanted = [""].concat(values);
    var current = Array.prototype.map.call(select.options, function (o) { return o.value; });
    if (current.join("\n") !== wanted.join("\n")) {
      select.textContent = "";
      wanted.forEach(function (v) {
        var option = document.createElement("option");
        option.value = v;
        option.textContent = v === "" ? allText : (names[v] || v || "(no name)");
        select.appendChild(option);
      });
    }
    select.value = chosen;
  }

  function drawTable(figures) {
    var columns = BalvekStats.report.COLUMNS;
    var table = $("table");
    table.textContent = "";
    var head = table.createTHead().insertRow();
    ["player", "game kind"].concat(columns.map(function (c) { return c[1]; })).forEach(function (h) {
      var th = document.createElement("th");
      th.textContent = h;
      head.appendChild(th);
    });
    var body = table.createTBody();
    figures.players.forEach(function (p) {
      var kinds = [["all", p.all]];
      BalvekStats.KINDS.forEach(function (k) { if (p.kinds[k]) kinds.push([k, p.kinds[k]]); });
      kinds.forEach(function (entry, i) {
        var row = body.insertRow();
        row.className = i === 0 ? "player" : "kind";
        row.insertCell().textContent = i === 0 ? (p.name || "(no name)") : "";
        row.insertCell().textContent = entry[0] === "all" ? "all" : BalvekStats.KIND_NAMES[entry[0]];
        columns.forEach(function (c) { row.insertCell().textContent = BalvekStats.report.format(entry[1], c[0]); });
      });
    });
  }

  var tableFigures = null;  // the table's next figures, while its drawing waits
  var view = {
    progress: function (done, total) {
      $("progress").max = Math.max(total, 1);
      $("progress").value = Math.min(done, total);
      $("counter").textContent = total ? done + "/" + total : "";
      // The window's title shows the progress too, for a window out of sight.
      if ($("analyze").disabled) {
        document.title = "Player statistics: analysing" + (total ? " " + done + "/" + total : "");
      }
    },
    status: function (text, isError) {
      $("status").textContent = text;
      $("status").className = isError ? "error" : "";
    },
    running: function (isRunning) {
      if (isRunning) runStarted = Date.now();
      else runMs = Date.now() - runStarted;
      $("stop").disabled = !isRunning;
      $("analyze").disabled = isRunning;
      document.title = isRunning ? "Player statistics: analysing" : "Player statistics: " + shownRecords + " records";
      if (!isRunning && reportPort) setTimeout(function () { reportTo(reportPort); }, 500);
    },
    show: function (figures, choices, filter) {
      shownRecords = figures.records;
      options($("player"), choices.players, {}, filter.player, "all players");
      options($("kind"), choices.kinds, BalvekStats.KIND_NAMES, filter.kind, "all game kinds");
      // The table in a task of its own, so that no one task holds the page long.
      if (tableFigures === null) setTimeout(function () { drawTable(tableFigures); tableFigures = null; }, 0);
      tableFigures = figures;
      var shown = figures.players[0] || null;
      $("chartPlayer").textContent = shown ? "Charts of " + (shown.name || "(no name)") + ", " + shown.all.games +
          " games" : "No games to chart.";
      drawCharts(shown);
    }
  };

  // "?report=PORT": when a run ends, what the page shows is posted to
  // 127.0.0.1:PORT, for the tests of the page in the client's web view.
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
  // kept from a 50 ms timer (how responsive the page stayed) until the
  // report and until the run's end, and the script errors seen.
  var lag = { max: 0, run: 0, last: 0 };
  var scriptErrors = [];
  if (reportPort) {
    window.addEventListener("error", function (e) { scriptErrors.push(e.message); });
    lag.last = Date.now();
    setInterval(function () {
      var now = Date.now();
      lag.max = Math.max(lag.max, now - lag.last - 50);
      if ($("analyze").disabled) lag.run = lag.max;
      lag.last = now;
    }, 50);
  }

  function reportTo(port) {
    var request = new XMLHttpRequest();
    request.open("POST", "http://127.0.0.1:" + port + "/report");
    request.setRequestHeader("Content-Type", "text/plain");
    request.send(JSON.stringify({ figures: page.figures(), counts: page.run ? page.run.counts : null,
                                  refused: page.run ? page.run.refused : null,
                                  status: $("status").textContent, error: $("status").className === "error",
                                  notice: $("notice").textContent, ink: ink(), runMs: runMs, maxLagMs: lag.max,
                                  maxLagRunMs: lag.run, scriptErrors: scriptErrors }));
  }

  var page = new StatsPage(window.external, view);
  window.statsPage = page;
  $("analyze").onclick = function () { page.start(); };
  $("stop").onclick = function () { page.stop(); };
  $("player").onchange = $("kind").onchange = function () { page.setFilter($("player").value, $("kind").value); };
  $("saveCsv").onclick = function () { page.save("csv"); };
  $("saveHtml").onclick = function () { page.save("html"); };
  if (!chartsAvailable) $("notice").textContent = "Charts are not available (Chart.js is missing): the table is shown.";
  page.start();
})();
