// The cost of window.external calls and of analyzer callbacks, measured by
// the page itself so the same script times the web view and the headless
// runner. Reports one JSON object: ns per external call, and ms for one
// analysis over the record folder by the counting page with its number of
// callback calls.
var report = typeof scriptArgs === "object" ? function (o) { print(JSON.stringify(o)); }
                                         : function (o) { window.benchResult = o; };
var now = typeof performance === "object" ? function () { return performance.now(); } : Date.now;
var e = window.external;
var hand = [1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0];
var calls = 20000;
for (var i = 0; i < 2000; ++i) e.mjCommand("VERSION");  // warm-up
var t0 = now();
for (var i = 0; i < calls; ++i) e.mjCommand("VERSION");
var versionNs = (now() - t0) / calls * 1e6;
t0 = now();
for (var i = 0; i < calls; ++i) e.mjCalcSyanten34(hand);
var syantenNs = (now() - t0) / calls * 1e6;

// The counting page: every callback counts, and each draw and discard
// reads the acting hand's shanten number through the player objects.
var names = ["OnSceneBegin", "OnNaki", "OnDora", "OnReach", "OnAgari", "OnRyuukyoku", "OnSceneEnd", "OnLogEnd"];
var a = e.mjCommand("CREATEINSTANCE::LOGANA1.0");
var callbacks = 0, started, seats = null, sum = 0;
var options = { Array: Array, OnEnumLog: function () { return true; } };
names.forEach(function (n) { options[n] = function () { ++callbacks; }; });
options.OnLogBegin = function (info, players) { ++callbacks; seats = players; };
options.OnTsumo = function (who) { ++callbacks; sum += seats[who].tehai.syanten(); };
options.OnDahai = function (who) { ++callbacks; sum += seats[who].tehai.syanten(); };
options.OnAnalyzeEnd = function () {
  report({ versionNs: versionNs, syantenNs: syantenNs, runMs: now() - started, callbacks: callbacks });
};
started = now();
a.analyze(options);
