// The replay viewer's logic, apart from the document: it replays one record
// through the analyzer, keeps the table at every step with the owner's
// shanten number, waits and discard review, and moves through the steps. The
// view (view.js in the page, a recorder in the tests) has:
//   loaded(game)        the record's players, kinds, decisions and summary
//   show(step, index)   the table at one step
//   failed(text)        the record could not be shown
// `probe`, when given, is called after every step with the player objects
// (the tests compare the steps' hands with the replay's own).
function ReplayPage(external, view, probe) {
  this.external = external;
  this.view = view;
  this.probe = probe || null;
  this.steps = [];
  this.rounds = [];  // the index of each round's first step
  this.index = 0;
  this.game = null;
  this.ownerSeat = -1;
  this.asked = 0;     // the decisions met so far
  this.reviews = [];  // each decision's candidates, once the record is in
  this.values = new ReplayValues(external);  // what the hands are worth (values.js)
}

// The record name from a query such as "?record=NAME"; the name may come
// encoded or not (its "&tw=" then reads as part of it).
ReplayPage.recordFromQuery = function (query) {
  var at = query.indexOf("record=");
  if (at < 0) return "";
  var text = query.slice(at + "record=".length).split("#")[0];
  try {
    return decodeURIComponent(text.replace(/\+/g, " "));
  } catch (e) {
    return text;
  }
};

ReplayPage.prototype.open = function (name) {
  var page = this;
  var owner = -1, players = null, rec = null, ended = false;
  var options = BalvekReview.callbacks(this.external, {
    begin: function (r) {
      rec = r;
      owner = page.ownerSeat = r.owner;
      players = r.players;
    },
    after: function (event) { page.addStep(event, rec, players[owner].tehai, players); },
    end: function (r, owari) {
      ended = true;
      page.game = page.describe(r, owari);
    }
  }, true);
  options.Array = Array;
  this.values.follow(options);
  options.OnEnumLog = function (info) { return String(info.filetw) === name; };
  options.OnAnalyzeEnd = function () {
    if (!ended || !page.steps.length) {
      page.view.failed(L10n.text(rec ? "replay.unreadable" : "replay.notFound", name));
      return;
    }
    page.view.loaded(page.game);
    page.go(0);
  };
  // Only records of the name's game type are enumerated.
  var type = parseInt(name.slice(13, 17), 16);
  if (name.slice(10, 13) === "gm-" && !isNaN(type)) {
    options.enumMatchMask = 0xFFFF;
    options.enumMatch = type;
  }
  try {
    this.analyzer = this.external.mjCommand("CREATEINSTANCE::LOGANA1.0");
    this.analyzer.analyze(options);
  } catch (e) {
    this.view.failed(L10n.text("replay.cannotStart", e.message));
  }
};

// The seat the record was kept for (-1 before the record begins).
ReplayPage.prototype.owner = function () { return this.ownerSeat; };

ReplayPage.prototype.addStep = function (event, rec, hand, players) {
  var table = rec.table;
  // The owner's shanten number and waits change only with the owner's hand.
  var previous = this.steps[this.steps.length - 1];
  var changed = !previous || event === "scene" || (table.last.who === rec.owner && event !== "reach");
  var step = { event: event, table: table.snapshot(), syanten: changed ? hand.syanten() : previous.syanten,
               machi: changed ? Array.prototype.slice.call(hand.machi()) : previous.machi, decision: -1 };
  if (event === "dahai" && rec.asked.length > this.asked) {
    this.asked = rec.asked.length;
    step.decision = this.asked - 1;
  }
  if (event === "scene") this.rounds.push(this.steps.length);
  // The dealer is known from the round's first draw; the steps before it show it too.
  if (event === "tsumo" && this.rounds.length) {
    for (var i = this.rounds[this.rounds.length - 1]; i < this.steps.length; ++i) {
      if (this.steps[i].table.dealer < 0) this.steps[i].table.dealer = table.dealer;
    }
  }
  this.steps.push(step);
  this.values.note(step, rec.owner);
  if (this.probe) this.probe(step, players);
};

ReplayPage.prototype.describe = function (rec, owari) {
  var entry = rec.entry(owari);
  var page = this;
  this.reviews = rec.reviews;
  var decisions = rec.decisions.map(function (d, i) {
    var at = 0;
    while (at < page.steps.length && page.steps[at].decision !== i) ++at;
    return { decision: d, step: at, before: page.before(at), best: BalvekReview.isBest(d),
             givenUp: BalvekReview.givenUp(d) };
  });
  return { entry: entry, owner: rec.owner, names: rec.names, three: rec.three, decisions: decisions,
           summary: entry.summary, steps: this.steps.length, rounds: this.rounds.slice() };
};

// The step that shows the hand before the discard at step `at`: the one
// before it, before a riichi declaration too.
ReplayPage.prototype.before = function (at) {
  var i = at - 1;
  while (i > 0 && this.steps[i].event === "reach") --i;
  return Math.max(0, i);
};

// The decision shown at a step: the one made there, or the one the hand
// shown is about to make (a riichi declaration may come between).
ReplayPage.prototype.reviewAt = function (index) {
  var step = this.steps[index];
  if (step.decision >= 0) return { decision: step.decision, review: this.reviews[step.decision], made: true };
  var i = index + 1;
  while (i < this.steps.length && this.steps[i].event === "reach") ++i;
  if (i < this.steps.length && this.steps[i].decision >= 0)
    return { decision: this.steps[i].decision, review: this.reviews[this.steps[i].decision], made: false };
  return null;
};

ReplayPage.prototype.go = function (index) {
  if (!this.steps.length) return;
  this.index = Math.max(0, Math.min(this.steps.length - 1, index));
  this.view.show(this.steps[this.index], this.index, this.reviewAt(this.index));
};

ReplayPage.prototype.next = function () { this.go(this.index + 1); };
ReplayPage.prototype.previous = function () { this.go(this.index - 1); };
ReplayPage.prototype.first = function () { this.go(0); };
ReplayPage.prototype.last = function () { this.go(this.steps.length - 1); };

// The next round's first step; the last step from the last round.
ReplayPage.prototype.nextRound = function () {
  for (var i = 0; i < this.rounds.length; ++i) if (this.rounds[i] > this.index) return this.go(this.rounds[i]);
  this.last();
};

// The start of this round, or of the one before when already there.
ReplayPage.prototype.previousRound = function () {
  for (var i = this.rounds.length - 1; i >= 0; --i) if (this.rounds[i] < this.index) return this.go(this.rounds[i]);
  this.first();
};

// Keys: arrows by one step, page keys by round, Home and End.
ReplayPage.prototype.key = function (name) {
  var moves = { ArrowRight: this.next, ArrowLeft: this.previous, PageDown: this.nextRound,
                PageUp: this.previousRound, Home: this.first, End: this.last };
  if (!moves[name]) return false;
  moves[name].call(this);
  return true;
};
