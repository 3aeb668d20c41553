// The parts of the review's cost, for review_run.py. scriptArgs[0]:
//   "replay": every event callback supplied and empty: the analyzer's replay
//             and its calls into script, without any work in them;
//   "table":  the review module with the acceptance helper answered in script
//             (no candidates): the table model, the decisions' bookkeeping
//             and the cache, without mjCalcUkeire.
// Nothing is stored in the cache by "replay".
load("../../pages/common/table.js");
load("../../pages/common/review.js");

var mode = scriptArgs[0];
var external = window.external;

if (mode === "replay") {
  var analyzer = external.mjCommand("CREATEINSTANCE::LOGANA1.0");
  var nothing = function () {};
  analyzer.analyze({
    Array: Array, OnEnumLog: function () { return true; }, OnLogBegin: nothing, OnSceneBegin: nothing,
    OnTsumo: nothing, OnDahai: nothing, OnNaki: nothing, OnDora: nothing, OnReach: nothing, OnAgari: nothing,
    OnRyuukyoku: nothing, OnSceneEnd: nothing, OnLogEnd: nothing, OnAnalyzeEnd: nothing
  });
} else {
  var answered = {
    mjCommand: function (command) { return external.mjCommand(command); },
    // No candidates: the answer costs next to nothing.
    mjCalcUkeire: function (hands) {
      var out = "";
      for (var at = 0; at < hands.length; at += 34) out += "0";
      return out;
    }
  };
  BalvekReview.start(answered, function () {});
}
