// The situation of every win as pages/common/agari.js follows it from the
// analyzer's events, beside what the record's own answer shows of it: the
// situational yaku among the AGARI node's yaku (riichi, double riichi,
// ippatsu, robbing a kan, after a kan, last tile drawn or discarded) and
// yakuman (first draw), and its responsible payer. Prints one JSON line:
// {"wins": n, "seen": {flag: wins with it}, "differ": [first differences]}.
load("../../../pages/common/agari.js");

var YAKU = { 1: "riichi", 21: "double", 2: "ippatsu", 3: "chankan", 4: "rinshan", 5: "haitei", 6: "houtei" };
var YAKUMAN = { 37: "first", 38: "first" };
var out = { wins: 0, seen: {}, differ: [] };
var name = "";

var options = {
  Array: Array,
  OnEnumLog: function () { return true; },
  OnLogBegin: function (info) { name = String(info.filetw); },
  OnAgari: function (who, fu, points, limit, yaku, yakuExtra, ura, sc, pao, from) {
    var q = follower.question, theirs = [], i;
    // A yakuman hides the other yaku: only the first-draw yakuman tell.
    if (yakuExtra.length) {
      for (i = 0; i < yakuExtra.length; ++i) if (YAKUMAN[yakuExtra[i]]) theirs.push(YAKUMAN[yakuExtra[i]]);
    } else {
      for (i = 0; i + 1 < yaku.length; i += 2) if (YAKU[yaku[i]] && yaku[i + 1] > 0) theirs.push(YAKU[yaku[i]]);
    }
    var ours = q.flags.filter(function (f) { return !yakuExtra.length || f === "first"; });
    ours.forEach(function (f) { out.seen[f] = (out.seen[f] || 0) + 1; });
    out.wins += 1;
    var paoOurs = q.pao === undefined ? -1 : q.pao;
    if (ours.slice().sort().join() !== theirs.sort().join() || paoOurs !== pao) {
      if (out.differ.length < 20)
        out.differ.push({ name: name, round: follower.situation.round, who: who, from: from, ours: ours,
                          theirs: theirs, pao: [paoOurs, pao] });
    }
  },
  OnAnalyzeEnd: function () { print(JSON.stringify(out)); }
};
var follower = BalvekAgari.follow(options);
window.external.mjCommand("CREATEINSTANCE::LOGANA1.0").analyze(options);
