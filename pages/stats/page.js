// The statistics page's logic, apart from the document: it runs the analysis,
// keeps the results, applies the table's sort and filters, chooses the
// player the charts show, saves the reports, and tells a view what to show.
// The view (view.js in the page, a recorder in the tests) has:
//   progress(nProgress, nTotal)   the analyzer's counters
//   status(text, isError)         one line of what is going on
//   running(isRunning)            the stop button's state
//   show(model)                   the table and charts to draw (see model();
//                                 its table is made when asked for)
//   settled(callback)             optional: calls back once what show() changed
//                                 is on the screen (style, layout and paint done)
// While a run goes on, drawing happens at most once per REFRESH_MS, and less
// often when a drawing costs more (measured up to the screen through
// settled()), so that drawing never takes more than a sixth of the time.
function StatsPage(external, view) {
  this.external = external;
  this.view = view;
  this.filter = { kind: "", search: "", minGames: 0 };
  this.range = {};            // the games counted (BalvekRange), for every figure
  this.sort = { column: "games", descending: true };
  this.chartPlayer = "";      // the player the charts show
  this.chartChosen = false;   // chosen by the user, not the default
  this.results = new BalvekStats.Results();
  this.tally = new BalvekStats.Tally(this.results);
  this.table = null;   // the table's rows, until the results or the filters change
  this.run = null;
  this.finished = true;  // no run going on
  this.stopped = false;
  this.timer = null;
  this.drawn = -1;     // results drawn last
  this.drawMs = 0;     // what the last drawing cost, up to the screen
  this.costs = [];     // each refresh's drawing in this run: [script ms, ms up to the screen]
  this.watch = null;   // what the last refresh saw, for the stall check
  this.openSeen = null; // the record open at the last refresh, with the progress then
}

StatsPage.REFRESH_MS = 300;
StatsPage.SPACING = 5;  // drawing takes at most a sixth of the time
StatsPage.STALL_MS = 5000;

StatsPage.prototype.start = function () {
  if (!this.finished) return;
  var page = this;
  this.drawn = -1;
  this.costs = [];
  this.finished = false;
  this.stopped = false;
  this.watch = null;
  this.openSeen = null;
  if (!this.chartChosen) this.chartPlayer = "";
  this.view.status(L10n.text("stats.status.starting"), false);
  this.view.running(true);
  try {
    // Every run gets a new analyzer: one whose run ended on an error takes no other.
    // The totals follow each result as it comes, a little at each of the
    // analyzer's steps, not all at a refresh.
    var run = BalvekStats.start(this.external, function () { if (page.run === run) page.finish(); },
                                function () { if (page.run === run) page.tally.update(); });
    this.run = run;
    this.results = run.results;
    this.tally = new BalvekStats.Tally(run.results, -1, "", this.cut());
    this.table = null;
  } catch (e) {
    this.run = null;
    this.finished = true;
    this.view.running(false);
    this.view.status(L10n.text("stats.status.cannotStart", e.message), true);
    return;
  }
  this.schedule();
};

StatsPage.prototype.stop = function () {
  if (this.finished) return;
  this.stopped = true;
  this.run.analyzer.stop();
  // A run that has ended on an error has no finish to wait for.
  if (this.watch && this.watch.stalled) this.end(L10n.text("stats.status.stoppedShown", this.results.length), false);
  else this.view.status(L10n.text("stats.status.stopping"), false);
};

// Changes some of the table's filters: kind (one of BalvekStats.KINDS or ""),
// search (part of a player's name, any case), minGames.
StatsPage.prototype.setFilter = function (changes) {
  for (var key in changes) if (key in this.filter) this.filter[key] = changes[key];
  this.filter.minGames = Math.max(0, Math.floor(Number(this.filter.minGames) || 0));
  this.table = null;
  this.draw();
};

// Sorts the table by a column (one of BalvekStats.report.COLUMNS or
// "player"); the column sorted by already turns the other way.
StatsPage.prototype.sortBy = function (column) {
  if (this.sort.column === column) this.sort.descending = !this.sort.descending;
  else this.sort = { column: column, descending: column !== "player" };
  this.table = null;
  this.draw();
};

// Chooses the range of games counted (see BalvekRange).
StatsPage.prototype.setRange = function (range) {
  this.range = BalvekRange.normalize(range);
  this.draw();
};

// The record names of the range: a "last N" range counts from the chart
// player's N-th last game on.
StatsPage.prototype.cut = function () {
  if (!this.range.last) return BalvekRange.cut(this.range, []);
  var results = this.results;
  var o = results.ownerOf.get(this.chartPlayer || this.topPlayer());
  var games = o === undefined ? [] : results.sortByTime(results.gamesOf(o));
  return BalvekRange.cut(this.range, games.map(function (i) { return results.keys[i]; }));
};

// The tally of the range, up to date. The last few tallies are kept, by
// cut, so that going back to a range costs the records added since.
StatsPage.KEPT_TALLIES = 4;
StatsPage.prototype.counted = function () {
  var cut = this.cut();
  if (this.tally.from !== cut.from || this.tally.to !== cut.to) {
    var kept = this.kept && this.kept.results === this.results ? this.kept.tallies : [];
    if (this.tally.results === this.results && kept.indexOf(this.tally) < 0) kept = [this.tally].concat(kept);
    var tally = kept.filter(function (t) { return t.from === cut.from && t.to === cut.to; })[0] ||
        new BalvekStats.Tally(this.results, -1, "", cut);
    kept = [tally].concat(kept.filter(function (t) { return t !== tally; })).slice(0, StatsPage.KEPT_TALLIES);
    this.kept = { results: this.results, tallies: kept };
    this.tally = tally;
    this.table = null;
  }
  return this.tally.update();
};

StatsPage.prototype.choosePlayer = function (name) {
  this.chartPlayer = name;
  this.chartChosen = true;
  this.draw();
};

// The players the table shows, sorted: { rows: [{name, figures}], players:
// the number of players with games of the kind chosen }.
StatsPage.prototype.rows = function () {
  this.counted();
  if (this.table && this.table.seen === this.results.length) return this.table;
  var filter = this.filter, kind = BalvekStats.KINDS.indexOf(filter.kind);
  var search = filter.search.toLowerCase();
  var owners = this.results.owners, rows = [], players = 0;
  this.tally.owners.forEach(function (owner, o) {
    var totals = kind < 0 ? owner.all : owner.kinds[kind];
    if (!totals) return;
    players += 1;
    if (totals.games < filter.minGames) return;
    if (search && owners[o].toLowerCase().indexOf(search) < 0) return;
    rows.push({ name: owners[o], figures: BalvekStats.finish(totals, true) });
  });
  var column = this.sort.column, sign = this.sort.descending ? -1 : 1;
  var value = BalvekStats.report.value;
  rows.sort(function (a, b) {
    if (column === "player") return sign * (a.name < b.name ? -1 : a.name > b.name ? 1 : 0);
    var x = value(a.figures, column), y = value(b.figures, column);
    if (x !== y) {
      // Players without the figure come last either way.
      if (x === null) return 1;
      if (y === null) return -1;
      return sign * (x - y);
    }
    return b.figures.games - a.figures.games || (a.name < b.name ? -1 : a.name > b.name ? 1 : 0);
  });
  this.table = { rows: rows, players: players, seen: this.results.length };
  return this.table;
};

// The owner with the most games (the first by name among equals), or "":
// in the range, unless the range is the chart player's own last games.
StatsPage.prototype.topPlayer = function () {
  var best = -1, bestGames = 0, owners = this.results.owners;
  var counts = this.range.last ? this.results.gameCounts() : this.tally.owners.map(function (owner) {
    return owner.all.games;
  });
  counts.forEach(function (games, o) {
    if (games > bestGames || (games === bestGames && best >= 0 && owners[o] < owners[best])) {
      best = o;
      bestGames = games;
    }
  });
  return best < 0 ? "" : owners[best];
};

// The chart player's figures over the kind and range chosen, or null.
StatsPage.prototype.chartFigures = function () {
  if (!this.chartPlayer) this.chartPlayer = this.topPlayer();
  var tally = this.counted();
  var o = this.results.ownerOf.get(this.chartPlayer);
  if (o === undefined || !tally.owners[o]) return null;
  if (!this.filter.kind) return tally.figures(o);
  return BalvekStats.figures(this.results, { player: this.chartPlayer, kind: this.filter.kind,
                                             cut: { from: tally.from, to: tally.to } }).players[0] || null;
};

// What the view draws; the table's sorted rows only when the view asks
// (table()), as a table out of sight need not be sorted at each refresh.
StatsPage.prototype.model = function () {
  var page = this, chart = this.chartFigures();
  return { running: !this.finished, table: function () { return page.rows(); }, chart: chart,
           chartPlayer: this.chartPlayer, kinds: this.tally.kinds(), filter: this.filter, range: this.range,
           sort: this.sort, records: this.results.length };
};

// The figures of the players the table shows (its filters, every player's
// rows), for the reports.
StatsPage.prototype.figures = function () {
  var tally = this.counted();
  var all = BalvekStats.figures(this.results, { kind: this.filter.kind, cut: { from: tally.from, to: tally.to } });
  var shown = {};
  this.rows().rows.forEach(function (row) { shown[row.name] = true; });
  if (this.filter.search || this.filter.minGames) {
    all.players = all.players.filter(function (p) { return shown[p.name]; });
    all.records = all.players.reduce(function (n, p) { return n + p.all.games; }, 0);
  }
  return all;
};

StatsPage.prototype.draw = function () {
  this.drawn = this.results.length;
  this.view.show(this.model());
};

// Draws, then waits for the drawing to reach the screen before the next
// refresh is planned, after SPACING times what the drawing cost.
StatsPage.prototype.refreshDrawing = function () {
  var page = this, began = Date.now();
  this.draw();
  var script = Date.now() - began;
  var planned = function () {
    page.drawMs = Date.now() - began;
    page.costs.push([script, page.drawMs]);
    if (!page.finished) page.schedule();
  };
  if (this.view.settled) this.view.settled(planned);
  else planned();
};

StatsPage.prototype.schedule = function () {
  var page = this;
  this.timer = setTimeout(function () { page.timer = null; page.refresh(); },
                          Math.max(StatsPage.REFRESH_MS, StatsPage.SPACING * this.drawMs));
};

StatsPage.prototype.refresh = function () {
  if (this.finished) return;
  var run = this.run;
  var analyzer = run.analyzer;
  var total = analyzer.nTotal, done = analyzer.nProgress;
  this.view.progress(done, total);
  // A replay runs within one step of the main loop, and the next record's
  // step follows at once: a record still open at two refreshes in a row,
  // with no progress between, is one whose failed replay ended the run.
  var open = run.current === null ? null : run.current + "/" + done;
  if (open !== null && open === this.openSeen) {
    this.end(L10n.text("stats.status.unreadable", run.current, this.results.length), true);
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
    if (run.phase !== "records") {
      // Every other pass moves on within a moment or ends in the finish.
      this.end(L10n.text("stats.status.endedEarly", this.results.length), true);
      return;
    }
    this.view.status(L10n.text("stats.status.noProgress", this.results.length), true);
  }
  if (this.results.length !== this.drawn) this.refreshDrawing();
  else this.schedule();
};

StatsPage.prototype.progressText = function (done, total) {
  if (this.stopped) return L10n.text("stats.status.stopping");
  switch (this.run.phase) {
    case "cache": return L10n.text("stats.status.cache", done, total);
    case "records": return L10n.text("stats.status.records", total);
    case "replay": return L10n.text("stats.status.replay", done, total);
    default: return L10n.text("stats.status.starting");
  }
};

StatsPage.prototype.finish = function () {
  var counts = this.run.counts, refused = this.run.refused;
  // Records passed over unread have no name here: the analyzer's messages name them.
  var left = refused.length + (this.stopped ? 0 : this.run.unread);
  var n = counts.cached + counts.replayed;
  var text = n === 0 && !this.stopped && !left ? L10n.text("stats.status.noRecords") :
      L10n.text(this.stopped ? (n === 1 ? "stats.status.stoppedOne" : "stats.status.stopped") :
                (n === 1 ? "stats.status.doneOne" : "stats.status.done"), n, counts.cached, counts.replayed);
  var named = refused.slice(0, 3).join(", ");
  if (refused.length > 3) named = L10n.text("stats.status.andMore", named, refused.length - 3);
  if (left === 1) {
    text += " " + (refused.length ? L10n.text("stats.status.leftOutNamed", named) :
                   L10n.text("stats.status.leftOutOne"));
  } else if (left > 1) {
    text += " " + (!refused.length ? L10n.text("stats.status.leftOut", left) :
                   L10n.text(left > refused.length ? "stats.status.leftOutAmong" : "stats.status.leftOutAll",
                             left, named));
  }
  this.end(text, left > 0);
};

StatsPage.prototype.end = function (text, isError) {
  this.finished = true;
  if (this.timer !== null) clearTimeout(this.timer);
  this.timer = null;
  var analyzer = this.run.analyzer;
  this.view.progress(analyzer.nProgress, analyzer.nTotal);
  // The charts stayed on one player while the counts moved; now that they
  // are final, the default is the owner with the most games.
  this.counted();
  if (!this.chartChosen) this.chartPlayer = this.topPlayer();
  this.table = null;
  this.draw();
  this.view.running(false);
  this.view.status(text, isError);
};

// Saves the figures shown through the save dialog; false when cancelled.
StatsPage.prototype.save = function (format) {
  var report = BalvekStats.report;
  var text = format === "csv" ? report.csv(this.figures()) :
      report.html(this.figures(), this.filter, this.range, this.chartPlayer);
  var file = this.external.mjCommand("CREATEINSTANCE::FILE1.0");
  var title = L10n.text(format === "csv" ? "stats.save.csvTitle" : "stats.save.htmlTitle");
  if (!file.open("default", format === "csv" ? ".txt" : ".html", title)) return false;
  try {
    file.write(text);
  } finally {
    file.close();
  }
  return true;
};
