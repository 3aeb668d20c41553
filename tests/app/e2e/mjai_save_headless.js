// The replay viewer's export without its document: BalvekMjai.save of the
// record scriptArgs[0] through the file object (the runner answers the save
// dialog with --save-as, or cancels it). Prints {message, saved}.
load("../../../pages/common/l10n.js");
load("../../../pages/common/strings/en.js");
load("../../../pages/common/tiles.js");
load("../../../pages/common/mjai.js");

BalvekMjai.save(window.external, scriptArgs[0], function (message, saved) {
  print(JSON.stringify({ message: message, saved: saved }));
});
