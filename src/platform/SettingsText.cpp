#include "platform/SettingsText.h"

#include <vector>

#include "platform/Text.h"

namespace balvek::platform {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// One line of the file, its line break included, with what it declares.
struct Line {
  std::string_view text;
  enum Kind { kOther, kSection, kKey } kind = kOther;
  std::string_view name;   // section or key name, trimmed
  std::string_view value;  // for a key, trimmed
};

Line Classify(std::string_view text) {
  Line line;
  line.text = text;
  std::string_view body = Trim(text);
  if (!body.empty() && body.front() == '[') {
    body.remove_prefix(1);
    line.kind = Line::kSection;
    line.name = Trim(body.substr(0, body.find(']')));
    return line;
  }
  std::string_view::size_type eq = body.find('=');
  if (eq != std::string_view::npos) {
    line.kind = Line::kKey;
    line.name = Trim(body.substr(0, eq));
    line.value = Trim(body.substr(eq + 1));
  }
  return line;
}

std::vector<Line> SplitLines(std::string_view text) {
  std::vector<Line> lines;
  while (!text.empty()) {
    std::string_view::size_type end = text.find('\n');
    end = end == std::string_view::npos ? text.size() : end + 1;
    lines.push_back(Classify(text.substr(0, end)));
    text.remove_prefix(end);
  }
  return lines;
}

std::string_view LineBreakOf(std::string_view line) {
  if (line.ends_with("\r\n")) return "\r\n";
  return line.ends_with('\n') ? "\n" : "";
}

// Index range [begin, end) of the key lines of the first section `section`,
// begin pointing after its header; nothing when there is no such section.
struct SectionRange {
  std::size_t header = 0, begin = 0, end = 0;
};

std::optional<SectionRange> FindSection(const std::vector<Line>& lines, std::string_view section) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].kind != Line::kSection || !EqualsIgnoringAsciiCase(lines[i].name, section)) continue;
    SectionRange range{i, i + 1, i + 1};
    while (range.end < lines.size() && lines[range.end].kind != Line::kSection) ++range.end;
    return range;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> FindSettingValue(std::string_view text, std::string_view section,
                                            std::string_view key) {
  std::vector<Line> lines = SplitLines(text);
  std::optional<SectionRange> range = FindSection(lines, section);
  if (!range) return std::nullopt;
  for (std::size_t i = range->begin; i < range->end; ++i)
    if (lines[i].kind == Line::kKey && EqualsIgnoringAsciiCase(lines[i].name, key)) return std::string(lines[i].value);
  return std::nullopt;
}

std::string ChangeSettingValue(std::string_view text, std::string_view section, std::string_view key,
                               std::optional<std::string_view> value) {
  const std::string_view eol = text.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
  std::string key_line;
  if (value) key_line = std::string(key) + "=" + std::string(*value) + std::string(eol);

  std::vector<Line> lines = SplitLines(text);
  std::optional<SectionRange> range = FindSection(lines, section);
  std::string out;
  out.reserve(text.size() + key_line.size() + section.size() + 8);
  if (!range) {
    out.append(text);
    if (!value) return out;
    if (!out.empty() && out.back() != '\n') out.append(eol);
    out.append("[").append(section).append("]").append(eol).append(key_line);
    return out;
  }
  // A new key goes after the section's last key line, before blank lines and
  // comments that lead into the next section.
  std::size_t insert_at = range->begin;
  for (std::size_t i = range->begin; i < range->end; ++i)
    if (lines[i].kind == Line::kKey) insert_at = i + 1;
  // A removal inserts nothing: a text without its key, or whose last line
  // has no line break, comes back as it was.
  bool done = !value;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const bool is_key = i >= range->begin && i < range->end && lines[i].kind == Line::kKey &&
                        EqualsIgnoringAsciiCase(lines[i].name, key);
    if (is_key) {
      // The changed line keeps its own line break: the text's first one
      // may differ (a lone "\r" before an added "\n"), and writing the same
      // value again must change nothing.
      if (!done) out.append(std::string(key)).append("=").append(*value).append(LineBreakOf(lines[i].text));
      done = true;
      continue;
    }
    if (i == insert_at && !done) {
      if (i > 0 && !lines[i - 1].text.empty() && lines[i - 1].text.back() != '\n') out.append(eol);
      out.append(key_line);
      done = true;
    }
    out.append(lines[i].text);
  }
  if (!done) {
    if (!out.empty() && out.back() != '\n') out.append(eol);
    out.append(key_line);
  }
  return out;
}

bool IsUsableSettingName(std::string_view name) {
  return !name.empty() && name.find_first_of("[]=\r\n") == std::string_view::npos &&
         Trim(name).size() == name.size();
}

std::string_view SettingValueOf(std::string_view value) {
  return Trim(value.substr(0, value.find_first_of("\r\n")));
}

}  // namespace balvek::platform
