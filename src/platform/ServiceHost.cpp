#include "platform/ServiceHost.h"

#include <glib.h>

#include <cstdlib>
#include <optional>

namespace balvek::platform {

std::string ServiceHost() {
  const char* value = std::getenv("BALVEK_SERVICE_HOST");
  return value && *value ? std::string(value) : std::string(BALVEK_SERVICE_HOST);
}

namespace {

struct Authority {
  std::string scheme, host;
  int port;
};

// The scheme, host and port of an absolute address; a port left out is the
// scheme's own.
std::optional<Authority> AuthorityOf(const std::string& address) {
  GUri* uri = g_uri_parse(address.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (!uri) return std::nullopt;
  const char* host = g_uri_get_host(uri);
  gchar* scheme = g_ascii_strdown(g_uri_get_scheme(uri), -1);
  gchar* lowerHost = host ? g_ascii_strdown(host, -1) : nullptr;
  Authority authority{scheme, lowerHost ? lowerHost : "", g_uri_get_port(uri)};
  g_free(lowerHost);
  g_free(scheme);
  g_uri_unref(uri);
  if (authority.port < 0) authority.port = authority.scheme == "https" ? 443 : authority.scheme == "http" ? 80 : -1;
  return authority;
}

}  // namespace

bool IsServiceAddress(std::string_view address) {
  const std::optional<Authority> given = AuthorityOf(std::string(address));
  if (!given || (given->scheme != "http" && given->scheme != "https") || given->host.empty()) return false;
  // The configured host names no scheme: its port, when left out, is the
  // given address's own scheme's.
  const std::optional<Authority> service = AuthorityOf(given->scheme + "://" + ServiceHost() + "/");
  return service && service->host == given->host && service->port == given->port;
}

std::string ServiceHomeAddress() { return "http://" + ServiceHost() + "/"; }

std::string GamePageAddress() { return ServiceHomeAddress() + "0/"; }

std::string ScriptPageAddress() { return ServiceHomeAddress() + "1/script/"; }

std::string RecordAddress(std::string_view id) {
  std::string url = ServiceHomeAddress() + "0/log/?";
  url += id;
  return url;
}

}  // namespace balvek::platform
