// 日本語の表示文字列。キーは en.js と同じ。
L10n.add("ja", {
  "common.language": "日本語"
});
