// The statistics page's logic without its document: the page's own scripts
// with a view that records what it is told, driven as the page drives them.
// scriptArgs[0] (JSON): stopAfter: stop the run after this many results;
// save: "csv" or "html", saved through the file object at the end;
// range: the range of games (BalvekRange) chosen at the end;
// filter: {kind, search, minGames} set at the end; sort: the columns clicked
// in turn at the end; choose: the chart player chosen at the end. Prints one
// JSON line: the figures, the table's rows (names) and counts, the chart
// players drawn in turn, the statuses, the number of draws and progress
// calls, and the run's time.
load("../../../pages/common/l10n.js");
load("../../../pages/common/strings/en.js");
load("../../../pages/common/strings/ja.js");
load("../../../pages/common/table.js");
load("../../../pages/common/range.js");
load("../../../pages/stats/statistics.js");
load("../../../pages/stats/report.js");
load("../../../pages/stats/page.js");

var cfg = JSON.parse(scriptArgs[0] || "{}");
var seen = { statuses: [], errors: [], shows: 0, progress: 0, running: [], lastProgress: null, charted: [] };
var started = Date.now();
var page;

var view = {
  progress: function (done, total) { seen.progress += 1; seen.lastProgress = [done, total]; },
  status: function (text, isError) { (isError ? seen.errors : seen.statuses).push(text); },
  running: function (isRunning) {
    seen.running.push(isRunning);
    if (!isRunning) setTimeout(report, 0);
  },
  show: function (model) {
    seen.shows += 1;
    seen.kinds = model.kinds;
    var charted = model.chart ? model.chart.name : null;
    if (seen.charted[seen.charted.length - 1] !== charted) seen.charted.push(charted);
    if (cfg.stopAfter && page.results.length >= cfg.stopAfter && !page.stopped) page.stop();
  }
};

function report() {
  if (cfg.range) page.setRange(cfg.range);
  if (cfg.filter) page.setFilter(cfg.filter);
  (cfg.sort || []).forEach(function (column) { page.sortBy(column); });
  if (cfg.choose) page.choosePlayer(cfg.choose);
  var saved = cfg.save ? page.save(cfg.save) : null;
  var table = page.rows();
  print(JSON.stringify({ figures: page.figures(), statuses: seen.statuses, errors: seen.errors, shows: seen.shows,
                         progress: seen.progress, lastProgress: seen.lastProgress, running: seen.running,
                         kinds: seen.kinds, saved: saved, ms: Date.now() - started, counts: page.run.counts,
                         table: { names: table.rows.map(function (r) { return r.name; }), players: table.players },
                         charted: seen.charted, sort: page.sort }));
}

page = new StatsPage(window.external, view);
page.start();
