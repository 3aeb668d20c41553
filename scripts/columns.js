// Text laid out in columns for a terminal, where East Asian characters take
// two columns: for the command-line scripts' tables.
var Columns = {
  width: function (text) {
    var n = 0;
    for (var i = 0; i < text.length; ++i) n += text.charCodeAt(i) >= 0x2E80 ? 2 : 1;
    return n;
  },
  // `text` padded to `width` columns, on the right when `left` (left-aligned).
  pad: function (text, width, left) {
    text = String(text);
    for (var n = Columns.width(text); n < width; ++n) text = left ? text + " " : " " + text;
    return text;
  }
};
