// English texts of the client's own pages. Keys are grouped by page:
// "common.", "stats.", "games.", "replay.", "review.", "yaku.".
L10n.add("en", {
  "common.language": "English",
  // The game list, the replay viewer and the discard review.
  "review.player": "player",
  "review.kind": "game kind",
  "review.games": "games",
  "review.decisions": "decisions",
  "review.best": "best",
  "review.givenUpPer": "given up/dec",
  "review.kind.4-east": "4 players, east only",
  "review.kind.4-south": "4 players, east-south",
  "review.kind.3-east": "3 players, east only",
  "review.kind.3-south": "3 players, east-south",
  "review.kind.all": "all",
  "review.noName": "(no name)",
  "review.records": "records: {0} ({1} from the cache, {2} replayed)",
  "review.refused": "left out, could not be read: {0}",
  "review.unread": "left out, passed over unread: {0}"
});
