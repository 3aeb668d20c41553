/*
 * Tests PreferredLanguageTags, which turns the locale variables into language tags.
 * LocaleEnvironment saves and unsets LANGUAGE, LC_ALL, LC_MESSAGES and LANG, then restores or
 * unsets each in its destructor, so every case sees only the variables it sets. The cases show
 * LANGUAGE first as a colon-separated list, then LC_ALL, LC_MESSAGES and LANG. For example,
 * ja_JP.UTF-8 gives "ja-JP" then "ja"; the encoding and an @ modifier are dropped, and C gives no
 * tags.
 */
#include "platform/Languages.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>
#include <vector>

namespace balvek::platform {
namespace {

// Sets the locale variables of one case and puts back what was there.
class LocaleEnvironment {
 public:
  LocaleEnvironment() {
    for (const char* name : kNames) {
      const char* value = getenv(name);
      // A variable that was unset is remembered as nullopt, so the destructor unsets it instead of
      // setting it empty.
      saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
      unsetenv(name);
    }
  }
  ~LocaleEnvironment() {
    for (std::size_t i = 0; i < saved_.size(); ++i) {
      if (saved_[i]) setenv(kNames[i], saved_[i]->c_str(), 1);
      else unsetenv(kNames[i]);
    }
  }

  // The order matches the fields of a test case, so values[i] in the test pairs with kNames[i].
  static constexpr const char* kNames[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};

 private:
  std::vector<std::optional<std::string>> saved_;
};

TEST(Languages, FollowTheLocaleVariablesInGettextsOrder) {
  struct Case {
    const char* language;
    const char* all;
    const char* messages;
    const char* lang;
    std::vector<std::string> tags;
  };
  const Case cases[] = {
      {nullptr, nullptr, nullptr, "ja_JP.UTF-8", {"ja-JP", "ja"}},
      {nullptr, nullptr, nullptr, "C.UTF-8", {}},
      {nullptr, nullptr, nullptr, nullptr, {}},
      {nullptr, "en_GB.UTF-8", nullptr, "ja_JP.UTF-8", {"en-GB", "en"}},
      {nullptr, nullptr, "ja_JP.UTF-8", "en_US.UTF-8", {"ja-JP", "ja"}},
      {"de:ja_JP", nullptr, nullptr, "en_US.UTF-8", {"de", "ja-JP", "ja"}},
      {nullptr, nullptr, nullptr, "sr_RS.UTF-8@latin", {"sr-RS", "sr"}},
  };
  for (const Case& c : cases) {
    LocaleEnvironment environment;
    // The values are in kNames order. A null value leaves that variable unset.
    const char* values[] = {c.language, c.all, c.messages, c.lang};
    for (std::size_t i = 0; i < 4; ++i)
      if (values[i]) setenv(LocaleEnvironment::kNames[i], values[i], 1);
    EXPECT_EQ(PreferredLanguageTags(), c.tags) << (c.lang ? c.lang : "(no LANG)");
  }
}

}  // namespace
}  // namespace balvek::platform
