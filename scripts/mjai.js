// The games of the record folder as mjai events, for the open mahjong AIs
// and their reviewers.
//
// Run: build/bin/balvek-script scripts/mjai.js [--record NAME] > games.json
// (the record folder is the one config.ini names, [LOG] PATH; balvek-script
// --record-folder PATH sets it). Prints every four-player record's events,
// one JSON object a line, each game from its start_game to its end_game, in
// the order the analyzer replays the records; with --record only that
// record's. A record that is not written (a three-player game, or one whose
// replay fails) is named on standard error and passed over; the exit status
// is 1 when --record names a record that was not written.

load("../pages/common/l10n.js");
load("../pages/common/strings/en.js");
load("../pages/common/strings/ja.js");
load("../pages/common/tiles.js");
load("../pages/common/mjai.js");

var at = scriptArgs.indexOf("--record");
var only = at >= 0 ? scriptArgs[at + 1] || "" : null;

BalvekMjai.run(window.external, {
  // A round's lines at a time: a write a round, not a line.
  game: function (name, pieces) { for (var i = 0; i < pieces.length; ++i) print(pieces[i]); },
  refused: function (name, message) { printErr(message); },
  end: function (counts) {
    if (only === null) return;
    if (!counts.written && !counts.refused) printErr(L10n.text("mjai.notFound", only));
    if (!counts.written) exit(1);
  }
}, only);
