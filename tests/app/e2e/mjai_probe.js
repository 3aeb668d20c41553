// The replay's own account of every four-player record of the folder, for
// the mjai round trip: at the end of each round every seat's hand (tile
// names, as the export writes them) and score in points, and at the end of
// the record the final scores. Prints one JSON object: {records: [{name,
// rounds: [{hands, scores}], final}]}.
load("../../../pages/common/l10n.js");
load("../../../pages/common/strings/en.js");
load("../../../pages/common/tiles.js");
load("../../../pages/common/mjai.js");

var records = [], current = null, players = null, gameType = 0;
var analyzer = window.external.mjCommand("CREATEINSTANCE::LOGANA1.0");
analyzer.analyze({
  Array: Array,
  sortAs: "CTimeAscent",
  OnEnumLog: function (info) { return !BalvekMjai.isThree(info.wGameType); },
  OnLogBegin: function (info, p) {
    players = p;
    gameType = info.wGameType;
    current = { name: String(info.filetw), rounds: [], final: null };
  },
  OnSceneEnd: function () {
    var round = { hands: [], scores: [] };
    for (var s = 0; s < 4; ++s) {
      var hand = players[s].tehai;
      round.hands.push(Array.prototype.map.call(hand.toArray(), function (id) { return BalvekMjai.pai(id, gameType); }));
      round.scores.push(players[s].ten * 100);
    }
    current.rounds.push(round);
  },
  OnLogEnd: function (owari) {
    current.final = [0, 2, 4, 6].map(function (i) { return Math.round(owari[i] * 100); });
    records.push(current);
  },
  OnAnalyzeEnd: function () { print(JSON.stringify({ records: records })); }
});
