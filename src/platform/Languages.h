#pragma once
// The user's languages, as pages name them.
#include <string>
#include <vector>

namespace balvek::platform {

// The languages of the process locale in order of preference, as language
// tags ("ja-JP", "ja"): LANGUAGE, LC_ALL, LC_MESSAGES and LANG read as
// gettext reads them, without the encoding and modifier, without "C" and
// "POSIX" and names of other characters than letters, digits and "_".
// Empty when the locale names no language.
std::vector<std::string> PreferredLanguageTags();

}  // namespace balvek::platform
