// The texts of the client's own pages, in the player's language.
//
// Each language has one table (strings/<language>.js) that registers itself
// with L10n.add; a page or a headless script loads this file and the tables,
// then reads every text it shows through L10n.text(key, ...values), where
// "{0}", "{1}", ... in a text stand for the values. The language is the
// first of the page's languages that has a table (navigator.languages in a
// page; the runner's navigator carries the process locale), else English.
var L10n = (function () {
  var tables = {};
  var wanted = [];  // the languages asked for, best first
  var current = "en";

  function pick(languages) {
    for (var i = 0; i < languages.length; ++i) {
      var base = String(languages[i]).toLowerCase().split(/[-_.@]/)[0];
      if (tables[base]) return base;
    }
    return "en";
  }

  function fill(text, values) {
    return text.replace(/\{(\d+)\}/g, function (whole, n) {
      return n < values.length ? String(values[n]) : whole;
    });
  }

  return {
    // Tables may come after the choice: each one added chooses again.
    add: function (language, table) {
      var target = tables[language] || (tables[language] = {});
      for (var key in table) target[key] = table[key];
      current = pick(wanted);
    },
    // Chooses the language from a list such as navigator.languages.
    choose: function (languages) {
      wanted = languages || [];
      current = pick(wanted);
      return current;
    },
    language: function () { return current; },
    // The text of a key in the current language, English where that table
    // lacks it, the key itself where no table has it.
    text: function (key) {
      var text = (tables[current] && tables[current][key]) || (tables.en && tables.en[key]);
      if (text === undefined) return key;
      return arguments.length > 1 ? fill(text, Array.prototype.slice.call(arguments, 1)) : text;
    },
    has: function (key) { return !!(tables.en && key in tables.en); }
  };
})();

if (typeof navigator !== "undefined")
  L10n.choose(navigator.languages && navigator.languages.length ? navigator.languages : [navigator.language]);
