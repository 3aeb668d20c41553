// 日本語の表示文字列。キーは en.js と同じ。
L10n.add("ja", {
  "common.language": "日本語",
  // 対局一覧・牌譜ビューア・打牌検討
  "review.player": "プレイヤー",
  "review.kind": "対局種別",
  "review.games": "対局数",
  "review.decisions": "打牌判断",
  "review.best": "最善率",
  "review.givenUpPer": "損失枚数/回",
  "review.kind.4-east": "四人打ち 東風戦",
  "review.kind.4-south": "四人打ち 東南戦",
  "review.kind.3-east": "三人打ち 東風戦",
  "review.kind.3-south": "三人打ち 東南戦",
  "review.kind.all": "全体",
  "review.noName": "(名前なし)",
  "review.records": "牌譜: {0} 件 (キャッシュ {1} 件、再生 {2} 件)",
  "review.refused": "読めずに除外: {0}",
  "review.unread": "読まずに除外: {0} 件"
});
