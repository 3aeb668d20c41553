// libFuzzer target: the settings file's reader and writer on any text. The
// input is the file's text, then (after 0xFF bytes) a section, a key and
// optionally a value. A write must give back what it wrote, remove what it
// removes, and leave every other key's value and every other line alone.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "platform/Settings.h"
#include "platform/SettingsText.h"
#include "platform/Text.h"

namespace {

using namespace balvek::platform;

std::vector<std::string_view> Split(std::string_view input, char separator, std::size_t parts) {
  std::vector<std::string_view> out;
  while (out.size() + 1 < parts) {
    const std::size_t at = input.find(separator);
    if (at == std::string_view::npos) break;
    out.push_back(input.substr(0, at));
    input.remove_prefix(at + 1);
  }
  out.push_back(input);
  return out;
}

// The (section, key) pairs the text names, as a reader would look them up.
std::vector<std::pair<std::string, std::string>> NamedKeys(std::string_view text) {
  std::vector<std::pair<std::string, std::string>> keys;
  std::string section;
  for (std::string_view line : Split(text, '\n', text.size() + 1)) {
    const std::size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) continue;
    line.remove_prefix(first);
    if (line.front() == '[') {
      section = std::string(line.substr(1, line.find(']') == std::string_view::npos ? line.npos : line.find(']') - 1));
    } else if (const std::size_t eq = line.find('='); eq != std::string_view::npos && keys.size() < 16) {
      keys.emplace_back(section, std::string(line.substr(0, eq)));
    }
  }
  return keys;
}

bool SameName(std::string_view a, std::string_view b) {
  auto trim = [](std::string_view s) {
    const std::size_t first = s.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return std::string_view();
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
  };
  return EqualsIgnoringAsciiCase(trim(a), trim(b));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string_view> parts = Split(input, '\xFF', 4);
  const std::string_view text = parts[0];
  const std::string_view section = parts.size() > 1 ? parts[1] : "STATUS";
  const std::string_view key = parts.size() > 2 ? parts[2] : "SCRIPT_INFO";
  const std::optional<std::string_view> value =
      parts.size() > 3 ? std::optional<std::string_view>(parts[3]) : std::nullopt;

  // Reading: any text gives a value or nothing, and a cut never splits UTF-8.
  for (const auto& [s, k] : NamedKeys(text)) {
    const std::optional<std::string> found = FindSettingValue(text, s, k);
    if (found) {
      const std::string cut = CutUtf8(*found, 7);
      FUZZ_CHECK(cut.size() <= 7 && found->compare(0, cut.size(), cut) == 0);
      FUZZ_CHECK(cut.size() == found->size() || cut.size() + 4 > 7);
    }
  }
  if (!IsUsableSettingName(section) || !IsUsableSettingName(key)) return 0;

  const std::optional<std::string_view> stored =
      value ? std::optional<std::string_view>(SettingValueOf(*value)) : std::nullopt;
  const std::string changed = ChangeSettingValue(text, section, key, stored);
  const std::optional<std::string> after = FindSettingValue(changed, section, key);
  FUZZ_CHECK(after.has_value() == stored.has_value());
  if (stored) FUZZ_CHECK(*after == *stored);
  // Every other key reads as before.
  for (const auto& [s, k] : NamedKeys(text)) {
    if (SameName(s, section) && SameName(k, key)) continue;
    FUZZ_CHECK(FindSettingValue(changed, s, k) == FindSettingValue(text, s, k));
  }
  // Writing the same again changes nothing.
  FUZZ_CHECK(ChangeSettingValue(changed, section, key, stored) == changed);
  return 0;
}
