// English texts of the client's own pages. Keys are grouped by page:
// "common.", "stats.", "games.", "replay.", "review.", "yaku.".
L10n.add("en", {
  "common.language": "English"
});
