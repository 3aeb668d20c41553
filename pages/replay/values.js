// What the hands of the replay viewer are worth, apart from the document:
// the situation of the game followed beside the viewer's table
// (BalvekAgari.follow), the scorer's breakdown of every win next to the
// record's own, the value of each wait while the owner's hand is ready, the
// best wait of each review candidate that leaves the hand ready, and the
// address of the hand calculator with the hand of a step. Needs agari.js,
// handtext.js and the hand calculator's calculator.js.
function ReplayValues(external) {
  this.external = external;
  this.follower = null;
}

// Feeds the situation from the analyzer's callbacks of `options`.
ReplayValues.prototype.follow = function (options) {
  this.follower = BalvekAgari.follow(options);
};

// Called with every step the viewer keeps: the owner's table around it
// (scorer's question without the hand) and, at a win, our breakdown kept
// on the win's result, with the names of the figures that differ from the
// record's.
ReplayValues.prototype.note = function (step, owner) {
  var sit = this.follower.situation;
  step.context = sit.waits(owner, []);
  step.owner = owner;
  if (step.event !== "agari") return;
  var results = step.table.results, r = results[results.length - 1];
  var ours = BalvekAgari.ask(this.external, this.follower.question);
  r.ours = ours;
  r.differs = BalvekAgari.differences(ours, BalvekAgari.recorded(r.fu, r.points, r.limit, r.yaku, r.yakuExtra, r.sc));
};

ReplayValues.prototype.question = function (step, hand) {
  var q = {}, c = step.context;
  for (var k in c) q[k] = c[k];
  q.hai = hand;
  return q;
};

// The waits of the owner's hand at a step, each with what it pays; null
// when the hand is not ready (or holds 3n+2 tiles). Asked once per step.
ReplayValues.prototype.waits = function (step) {
  if (step.waits !== undefined) return step.waits;
  var hand = step.table.hands[step.owner];
  step.waits = null;
  if (step.syanten === 0 && hand && hand.length % 3 === 1)
    step.waits = BalvekAgari.ask(this.external, this.question(step, hand)).waits || [];
  return step.waits;
};

// For the candidates of a decision (BalvekReview.candidates) that leave the
// owner's hand of this step ready: kind -> the best wait ({kind, ron, tsumo})
// or null when no wait pays.
ReplayValues.prototype.candidates = function (step, candidates) {
  var hand = step.table.hands[step.owner], out = {}, page = this;
  if (!hand || hand.length % 3 !== 2) return out;
  candidates.forEach(function (c) {
    if (c.shanten !== 0) return;
    var rest = hand.slice(), at = -1;
    rest.forEach(function (id, i) { if (id >> 2 === c.kind && (at < 0 || id > rest[at])) at = i; });
    if (at < 0) return;
    rest.splice(at, 1);
    var a = BalvekAgari.ask(page.external, page.question(step, rest));
    out[c.kind] = BalvekAgari.bestWait(a.waits);
  });
  return out;
};

// The hand calculator's address with the owner's hand at a step (the tile
// just drawn written last, so that it is the winning tile), the melds, the
// dora indicators, the winds, the situation's riichi and the table's sticks.
ReplayValues.prototype.handAddress = function (step, gameType, three) {
  var t = step.table, c = step.context, owner = step.owner;
  var red = !(gameType & 0x02);
  var last = t.turn === owner && t.drawn >= 0 ? t.drawn : -1;
  var seats = three ? 3 : 4;
  var settings = {
    hand: BalvekHandText.format(t.hands[owner], t.melds[owner], red, last),
    dora: BalvekHandText.tilesText(t.dora, red), round: c.bakaze, seat: (owner - c.oya + seats) % seats,
    riichi: c.flags.indexOf("double") >= 0 ? 2 : c.flags.indexOf("riichi") >= 0 ? 1 : 0,
    honba: c.honba, sticks: c.kyotaku, three: three, red: red
  };
  return "../hand/" + BalvekCalculator.toQuery(settings);
};
