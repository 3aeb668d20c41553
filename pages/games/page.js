// The game list's logic, apart from the document: it runs the review over
// the record folder (BalvekReview: the cache first, then the records it does
// not know), and tells a view the selected player's games, newest first, one
// page at a time. The view (view.js in the page, a recorder in the tests) has:
//   progress(done, total, phase)  the analyzer's counters
//   status(text, isError)         one line of what is going on
//   running(isRunning)            the stop button's state
//   show(list)                    the rows of one page and the choices
function GamesPage(external, view) {
  this.external = external;
  this.view = view;
  this.run = null;
  this.finished = true;
  this.stopped = false;
  this.player = null;  // null: the owner with the most games
  this.kind = "";
  this.range = {};     // the range of games shown (BalvekRange)
  this.page = 0;
  this.timer = null;
  this.drawn = -1;
  this.sorted = null;  // {key, games}: the filtered games of the last drawing
}

GamesPage.PAGE_SIZE = 100;
GamesPage.REFRESH_MS = 500;

GamesPage.prototype.start = function () {
  if (!this.finished) return;
  var page = this;
  this.finished = false;
  this.stopped = false;
  this.drawn = -1;
  this.sorted = null;
  this.view.status(L10n.text("games.starting"), false);
  this.view.running(true);
  try {
    var run = BalvekReview.start(this.external, function () { if (page.run === run) page.finish(); });
    this.run = run;
  } catch (e) {
    this.run = null;
    this.finished = true;
    this.view.running(false);
    this.view.status(L10n.text("games.cannotStart", e.message), true);
    return;
  }
  this.schedule();
};

GamesPage.prototype.stop = function () {
  if (this.finished) return;
  this.stopped = true;
  this.run.analyzer.stop();
};

GamesPage.prototype.schedule = function () {
  var page = this;
  this.timer = setTimeout(function () { page.timer = null; page.refresh(); }, GamesPage.REFRESH_MS);
};

GamesPage.prototype.refresh = function () {
  if (this.finished) return;
  var analyzer = this.run.analyzer;
  this.view.progress(analyzer.nProgress, analyzer.nTotal, this.run.phase);
  if (this.run.entries.length !== this.drawn) this.draw();
  this.schedule();
};

GamesPage.prototype.finish = function () {
  this.finished = true;
  if (this.timer !== null) clearTimeout(this.timer);
  this.timer = null;
  var run = this.run, n = run.entries.length;
  this.draw();
  this.view.running(false);
  var left = run.refused.length + (this.stopped ? 0 : run.unread);
  var text = n === 0 && !left ? L10n.text("games.none") :
      this.stopped ? L10n.text("games.stopped", n) :
      L10n.text("games.done", n, run.counts.cached, run.counts.replayed);
  if (left) text += " " + L10n.text("games.left", left);
  this.view.status(text, left > 0);
};

GamesPage.prototype.choose = function (player, kind) {
  if (player !== undefined) this.player = player;
  if (kind !== undefined) this.kind = kind;
  this.page = 0;
  this.draw();
};

GamesPage.prototype.setRange = function (range) {
  this.range = BalvekRange.normalize(range);
  this.page = 0;
  this.draw();
};

GamesPage.prototype.turn = function (by) {
  this.page += by;
  this.draw();
};

// The selected owner's games of the selected kind and range, newest first,
// and the range's cut; made again only when the entries or the choice changed.
GamesPage.prototype.games = function (entries, player) {
  var key = [entries.length, player, this.kind, JSON.stringify(this.range)].join("/");
  if (this.sorted && this.sorted.key === key) return this.sorted;
  var kind = this.kind;
  var all = BalvekReview.gamesOf(entries, player);
  var cut = BalvekRange.cut(this.range, all.map(function (e) { return e.name; }).reverse());
  var games = all.filter(function (e) { return (!kind || e.kind === kind) && BalvekRange.inCut(cut, e.name); });
  this.sorted = { key: key, games: games, cut: cut };
  return this.sorted;
};

GamesPage.prototype.draw = function () {
  var entries = this.run ? this.run.entries : [];
  this.drawn = entries.length;
  var players = BalvekReview.owners(entries);
  var player = this.player !== null && players.indexOf(this.player) >= 0 ? this.player : players[0] || "";
  var chosen = this.games(entries, player), games = chosen.games;
  var pages = Math.max(1, Math.ceil(games.length / GamesPage.PAGE_SIZE));
  this.page = Math.max(0, Math.min(this.page, pages - 1));
  var from = this.page * GamesPage.PAGE_SIZE;
  var kinds = {};
  entries.forEach(function (e) { if ((e.players[e.owner] || "") === player) kinds[e.kind] = true; });
  this.view.show({
    players: players, player: player, kind: this.kind,
    kinds: BalvekReview.KINDS.filter(function (k) { return kinds[k]; }),
    rows: games.slice(from, from + GamesPage.PAGE_SIZE).map(GamesPage.row),
    from: from, total: games.length, page: this.page, pages: pages, range: this.range,
    shares: BalvekReview.bestShares(entries.filter(function (e) { return BalvekRange.inCut(chosen.cut, e.name); }),
                                    player)
  });
};

// What one row shows of an entry.
GamesPage.row = function (e) {
  var n = e.name;
  return {
    name: n,
    when: L10n.text("games.when", n.slice(0, 4), n.slice(4, 6), n.slice(6, 8), n.slice(8, 10)),
    kind: L10n.text("review.kind." + e.kind),
    players: e.players.map(function (p, s) {
      return { name: p || L10n.text("review.noName"), score: e.scores[s], owner: s === e.owner };
    }),
    place: L10n.text("games.placeN", e.place, e.players.length),
    best: L10n.text("games.bestShare", e.summary.best, e.summary.decisions),
    link: "../replay/?record=" + encodeURIComponent(n)
  };
};
