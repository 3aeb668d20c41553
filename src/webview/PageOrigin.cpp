/*
 * Grants window.external to the client's app origin exactly, or to a bare scheme-and-authority
 * origin that IsServiceAddress accepts.
 */
#include "webview/PageOrigin.h"

#include <string>

#include "platform/ServiceHost.h"
#include "webview/AppPages.h"

namespace balvek::webview {

bool MayHaveExternal(std::string_view origin) {
  static const std::string kAppOrigin = std::string(kAppScheme) + "://app";
  if (origin == kAppOrigin) return true;
  // An origin is a scheme and an authority alone.
  const std::string_view::size_type authority = origin.find("://");
  if (authority == std::string_view::npos || origin.find_first_of("/?#@", authority + 3) != std::string_view::npos)
    return false;
  return platform::IsServiceAddress(origin);
}

}  // namespace balvek::webview
