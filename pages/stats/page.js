// The statistics page's logic, apart from the document: it runs the analysis,
// keeps the results, applies the player and game-kind filters, saves the
// reports, and tells a view what to show. The view (view.js in the page, a
// recorder in the tests) has:
//   progress(nProgress, nTotal)   the analyzer's counters
//   status(text, isError)         one line of what is going on
//   running(isRunning)            the stop button's state
//   show(figures, choices, filter) the table and charts to draw
// While a run goes on, drawing happens at most once per REFRESH_MS, and
// less often when drawing takes long, so that it never takes more than a
// quarter of the time.
function StatsPage(external, view) {
  this.external = external;
  this.view = view;
  this.filter = { player: "", kind: "" };
  this.results = [];
  this.run = null;
  this.finished = true;  // no run going on
  this.stopped = false;
  this.timer = null;
  this.drawn = -1;     // results drawn last
  this.drawMs = 0;     // how long the last drawing took
  this.watch = null;   // what the last refresh saw, for the stall check
  this.openSeen = null; // the record open at the last refresh, with the progress then
}

StatsPage.REFRESH_MS = 300;
StatsPage.STALL_MS = 5000;

StatsPage.prototype.start = function () {
  if (!this.finished) return;
  var page = this;
  this.results = [];
  this.drawn = -1;
  this.finished = false;
  this.stopped = false;
  this.watch = null;
  this.openSeen = null;
  this.view.status("Starting the analysis…", false);
  this.view.running(true);
  try {
    // Every run gets a new analyzer: one whose run ended on an error takes no other.
    var run = BalvekStats.start(this.external, function () { if (page.run === run) page.finish(); });
    this.run = run;
    this.results = run.results;
  } catch (e) {
    this.run = null;
    this.finished = true;
    this.view.running(false);
    this.view.status("The analysis could not start: " + e.message, true);
    return;
  }
  this.schedule();
};

StatsPage.prototype.stop = function () {
  if (this.finished) return;
  this.stopped = true;
  this.run.analyzer.stop();
  // A run that has ended on an error has no finish to wait for.
  if (this.watch && this.watch.stalled) this.end("Stopped: the figures show the " + this.results.length +
                                                 " records analysed.", false);
  else this.view.status("Stopping…", false);
};

StatsPage.prototype.setFilter = function (player, kind) {
  this.filter = { player: player || "", kind: kind || "" };
  this.draw();
};

StatsPage.prototype.figures = function () {
  return BalvekStats.figures(this.results, this.filter);
};

StatsPage.prototype.draw = function () {
  var began = Date.now();
  this.drawn = this.results.length;
  this.view.show(this.figures(), BalvekStats.choices(this.results), this.filter);
  this.drawMs = Date.now() - began;
};

StatsPage.prototype.schedule = function () {
  var page = this;
  this.timer = setTimeout(function () { page.timer = null; page.refresh(); },
                          Math.max(StatsPage.REFRESH_MS, 3 * this.drawMs));
};

StatsPage.prototype.refresh = function () {
  if (this.finished) return;
  var run = this.run;
  var analyzer = run.analyzer;
  var total = analyzer.nTotal, done = analyzer.nProgress;
  this.view.progress(done, total);
  if (this.results.length !== this.drawn) this.draw();
  // A replay runs within one step of the main loop, and the next record's
  // step follows at once: a record still open at two refreshes in a row,
  // with no progress between, is one whose failed replay ended the run.
  var open = run.current === null ? null : run.current + "/" + done;
  if (open !== null && open === this.openSeen) {
    this.end("The record " + run.current + " could not be read; the run ended there. " +
             "The figures show the " + this.results.length + " records before it.", true);
    return;
  }
  this.openSeen = open;
  var seen = [run.phase, done, total, this.results.length].join("/");
  var now = Date.now();
  if (!this.watch || this.watch.seen !== seen) {
    this.watch = { seen: seen, since: now, stalled: false };
    this.view.status(this.progressText(done, total), false);
  } else if (now - this.watch.since >= StatsPage.STALL_MS) {
    this.watch.stalled = true;
    var analysed = "The figures show the " + this.results.length + " records analysed.";
    if (run.phase !== "records") {
      // Every other pass moves on within a moment or ends in the finish.
      this.end("The analysis ended without finishing: see the message shown. " + analysed, true);
      return;
    }
    this.view.status("No progress for a while: records may be downloading, or the run has ended on the error " +
                     "shown in a message box (Stop ends the wait). " + analysed, true);
  }
  this.schedule();
};

StatsPage.prototype.progressText = function (done, total) {
  if (this.stopped) return "Stopping…";
  switch (this.run.phase) {
    case "cache": return "Reading the cache: " + done + "/" + total;
    case "records": return "Looking for records: " + total + " found";
    case "replay": return "Analyzing " + done + "/" + total;
    default: return "Starting the analysis…";
  }
};

StatsPage.prototype.finish = function () {
  var counts = this.run.counts, refused = this.run.refused;
  // Records passed over unread have no name here: the analyzer's messages name them.
  var left = refused.length + (this.stopped ? 0 : this.run.unread);
  var n = counts.cached + counts.replayed;
  var text = n === 0 && !this.stopped && !left ? "No records in the record folder." :
      (this.stopped ? "Stopped: " : "Done: ") + n + (n === 1 ? " record (" : " records (") + counts.cached +
      " from the cache, " + counts.replayed + " analysed).";
  var named = refused.slice(0, 3).join(", ") + (refused.length > 3 ? " and " + (refused.length - 3) + " more" : "");
  if (left === 1) {
    text += refused.length ? " The record " + named + " could not be read and is left out." :
        " One record could not be read and is left out.";
  } else if (left > 1) {
    text += " " + left + " records could not be read and are left out" +
        (refused.length ? (left > refused.length ? ", among them " : ": ") + named : "") + ".";
  }
  this.end(text, left > 0);
};

StatsPage.prototype.end = function (text, isError) {
  this.finished = true;
  if (this.timer !== null) clearTimeout(this.timer);
  this.timer = null;
  var analyzer = this.run.analyzer;
  this.view.progress(analyzer.nProgress, analyzer.nTotal);
  this.draw();
  this.view.running(false);
  this.view.status(text, isError);
};

// Saves the figures shown through the save dialog; false when cancelled.
StatsPage.prototype.save = function (format) {
  var report = BalvekStats.report;
  var text = format === "csv" ? report.csv(this.figures()) : report.html(this.figures(), this.filter);
  var file = this.external.mjCommand("CREATEINSTANCE::FILE1.0");
  var title = format === "csv" ? "Save the statistics as CSV" : "Save the statistics as an HTML report";
  if (!file.open("default", format === "csv" ? ".txt" : ".html", title)) return false;
  try {
    file.write(text);
  } finally {
    file.close();
  }
  return true;
};
