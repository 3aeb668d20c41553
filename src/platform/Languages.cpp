/*
 * Turns GLib's ordered locale names into unique language tags. It cuts the encoding and modifier,
 * drops C, POSIX and odd names, and turns '_' into '-'.
 */
#include "platform/Languages.h"

#include <glib.h>

#include <algorithm>

namespace balvek::platform {

std::vector<std::string> PreferredLanguageTags() {
  std::vector<std::string> tags;
  for (const gchar* const* name = g_get_language_names(); *name; ++name) {
    std::string tag(*name);
    tag = tag.substr(0, tag.find_first_of(".@"));
    if (tag.empty() || tag == "C" || tag == "POSIX") continue;
    if (!std::all_of(tag.begin(), tag.end(), [](char c) { return g_ascii_isalnum(c) || c == '_'; })) continue;
    std::replace(tag.begin(), tag.end(), '_', '-');
    // E.g. "ja_JP.UTF-8" and "ja_JP" both give "ja-JP", which is kept once, at its first place.
    if (std::find(tags.begin(), tags.end(), tag) == tags.end()) tags.push_back(tag);
  }
  return tags;
}

}  // namespace balvek::platform
