#pragma once
// Which documents get window.external: it reaches the player's records, the
// cache and the settings, so only pages the client trusts may have it.
#include <string_view>

namespace balvek::webview {

// Whether a main frame's document of the security origin `origin` (as the
// document serialises it: "scheme://host[:port]", "null" for an opaque one)
// may have window.external: the service's web host (IsServiceAddress) or
// the client's own pages (balvek://app). Subframes never have it.
bool MayHaveExternal(std::string_view origin);

}  // namespace balvek::webview
