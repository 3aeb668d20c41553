#pragma once
// The text rules of the settings file, apart from its reading and writing:
// "[SECTION]" lines open sections, "KEY=value" lines hold values, names
// match without regard to ASCII case, blanks around names and values do not
// count. Lines that a change does not concern stay byte for byte.
#include <optional>
#include <string>
#include <string_view>

namespace balvek::platform {

// The value of the key in the first section of that name, or nothing when
// the section or the key is missing.
std::optional<std::string> FindSettingValue(std::string_view text, std::string_view section,
                                            std::string_view key);

// `text` with the key set to `value`, added (with its section) when missing,
// or removed when `value` is nothing; new lines in the text's own line-break
// style. The names must be usable and the value one line (SettingValueOf).
std::string ChangeSettingValue(std::string_view text, std::string_view section, std::string_view key,
                               std::optional<std::string_view> value);

// A name that can stand in the file: not empty, no brackets, '=' or line
// breaks, no blanks around it.
bool IsUsableSettingName(std::string_view name);

// What a value becomes in the file: cut at its first line break, trimmed.
std::string_view SettingValueOf(std::string_view value);

}  // namespace balvek::platform
