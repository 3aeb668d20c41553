// The statistics page's logic without its document: the page's own scripts
// with a view that records what it is told, driven as the page drives them.
// scriptArgs[0] (JSON): stopAfter: stop the run after this many results;
// save: "csv" or "html", saved through the file object at the end;
// filter: {player, kind} set at the end. Prints one JSON line: the figures,
// the statuses, the number of draws and progress calls, and the run's time.
load("../../../pages/stats/statistics.js");
load("../../../pages/stats/report.js");
load("../../../pages/stats/page.js");

var cfg = JSON.parse(scriptArgs[0] || "{}");
var seen = { statuses: [], errors: [], shows: 0, progress: 0, running: [], lastProgress: null };
var started = Date.now();
var page;

var view = {
  progress: function (done, total) { seen.progress += 1; seen.lastProgress = [done, total]; },
  status: function (text, isError) { (isError ? seen.errors : seen.statuses).push(text); },
  running: function (isRunning) {
    seen.running.push(isRunning);
    if (!isRunning) setTimeout(report, 0);
  },
  show: function (figures, choices, filter) {
    seen.shows += 1;
    seen.choices = choices;
    if (cfg.stopAfter && page.results.length >= cfg.stopAfter && !page.stopped) page.stop();
  }
};

function report() {
  if (cfg.filter) page.setFilter(cfg.filter.player, cfg.filter.kind);
  var saved = cfg.save ? page.save(cfg.save) : null;
  print(JSON.stringify({ figures: page.figures(), statuses: seen.statuses, errors: seen.errors, shows: seen.shows,
                         progress: seen.progress, lastProgress: seen.lastProgress, running: seen.running,
                         choices: seen.choices, saved: saved, ms: Date.now() - started,
                         counts: page.run.counts }));
}

page = new StatsPage(window.external, view);
page.start();
