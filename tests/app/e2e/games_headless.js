// The game list's logic without its document (pages/games/page.js): runs it
// over the record folder, then pages through the games of the player
// scriptArgs[0] (default, or "": the one with the most games), scriptArgs[1]
// games to a page (default the page's), in the range scriptArgs[2] (JSON,
// BalvekRange; default every game), and prints one JSON
// line: the players, every row shown page by page, the shares, the statuses;
// then the same shares read by review-share.js from the cache alone.
load("../../../pages/common/l10n.js");
load("../../../pages/common/strings/en.js");
load("../../../pages/common/table.js");
load("../../../pages/common/range.js");
load("../../../pages/common/review.js");
load("../../../pages/common/review-share.js");
load("../../../pages/games/page.js");

if (scriptArgs[1]) GamesPage.PAGE_SIZE = Number(scriptArgs[1]);
var out = { statuses: [], errors: [], pages: [] };
var last = null;
var page = new GamesPage(window.external, {
  progress: function () {},
  status: function (text, isError) { (isError ? out.errors : out.statuses).push(text); },
  running: function (isRunning) { if (!isRunning) setTimeout(report, 0); },
  show: function (list) { last = list; }
});

function report() {
  if (scriptArgs[2]) page.setRange(JSON.parse(scriptArgs[2]));
  if (scriptArgs[0]) page.choose(scriptArgs[0], undefined);
  else page.draw();
  out.players = last.players;
  out.player = last.player;
  out.shares = last.shares;
  out.total = last.total;
  for (var n = 0; n < last.pages; ++n) {
    out.pages.push(last.rows);
    page.turn(1);
  }
  BalvekReviewShare.load(window.external, function (entries) {
    out.cacheShares = BalvekReview.bestShares(entries, out.player);
    print(JSON.stringify(out));
  });
}
page.start();
