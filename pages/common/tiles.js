// Tile faces for the client's pages: the SVG files in common/tiles (drawn at
// build time by tools/tiles.py) and the name of each tile for screen readers
// and printing. Tile ids are 0..135 (kind = id >> 2); in a game with red
// fives (game type bit 0x02 clear) the first copy of each five is red.
var BalvekTiles = (function () {
  "use strict";

  var SUITS = ["m", "p", "s"];
  var RED_FIVES = { 16: true, 52: true, 88: true };

  function isRed(id, gameType) { return !(gameType & 0x02) && RED_FIVES[id] === true; }

  // The face's file name without ".svg": "1m".."9m", "1p".., "1s".., "1z".."7z", "0m", "0p", "0s".
  function face(id, gameType) {
    var kind = id >> 2;
    if (kind >= 27) return (kind - 26) + "z";
    return (isRed(id, gameType) ? 0 : kind % 9 + 1) + SUITS[Math.floor(kind / 9)];
  }

  function kindLabel(kind) {
    if (kind >= 27) return L10n.text("replay.honor." + (kind - 26));
    return (kind % 9 + 1) + L10n.text("replay.suit." + SUITS[Math.floor(kind / 9)]);
  }

  function label(id, gameType) {
    var text = kindLabel(id >> 2);
    return isRed(id, gameType) ? L10n.text("replay.red", text) : text;
  }

  // An <img> of the tile; `base` is the path from the page to common/tiles.
  function image(document, base, id, gameType) {
    var img = document.createElement("img");
    img.className = "tile";
    if (id < 0) {
      img.src = base + "back.svg";
      img.alt = L10n.text("replay.back");
    } else {
      img.src = base + face(id, gameType) + ".svg";
      img.alt = label(id, gameType);
    }
    return img;
  }

  return { face: face, label: label, kindLabel: kindLabel, image: image, isRed: isRed };
})();
