#include "webview/PageOrigin.h"

#include <gtest/gtest.h>

#include "fakes/ScopedEnv.h"

namespace balvek::webview {
namespace {

struct Case {
  const char* host;    // the configured service host
  const char* origin;  // the document's security origin
  bool external;
};

TEST(MayHaveExternal, OnlyTheServicesOriginAndTheClientsOwnPages) {
  const Case cases[] = {
      {"127.0.0.1:8080", "http://127.0.0.1:8080", true},
      {"127.0.0.1:8080", "https://127.0.0.1:8080", true},
      {"127.0.0.1:8080", "http://127.0.0.1:8081", false},  // another port
      {"127.0.0.1:8080", "http://127.0.0.1", false},
      {"127.0.0.1:8080", "http://localhost:8080", false},  // the same machine by another name
      {"127.0.0.1:8080", "ws://127.0.0.1:8080", false},
      {"127.0.0.1:8080", "file://", false},
      {"127.0.0.1:8080", "null", false},  // data:, a sandbox, about:blank of an opaque opener
      {"127.0.0.1:8080", "", false},
      {"127.0.0.1:8080", "balvek://app", true},
      {"127.0.0.1:8080", "balvek://other", false},
      {"127.0.0.1:8080", "balvek://app:1", false},
      {"127.0.0.1:8080", "http://127.0.0.1:8080/0/", false},  // an address, not an origin
      {"127.0.0.1:8080", "http://x@127.0.0.1:8080", false},
      {"games.example.net", "http://games.example.net", true},
      {"games.example.net", "https://games.example.net", true},
      {"games.example.net", "http://GAMES.example.net", true},  // host names have no letter case
      {"games.example.net", "http://games.example.net:80", true},
      {"games.example.net", "http://games.example.net:443", false},
      {"games.example.net", "http://games.example.net.evil.test", false},
      {"games.example.net", "http://evil.test", false},
      {"games.example.net", "http://example.net", false},
      {"games.example.net:80", "https://games.example.net", false},  // the port as configured
      {"games.example.net:80", "https://games.example.net:80", true},
  };
  for (const Case& c : cases) {
    const testing::ScopedEnv host("BALVEK_SERVICE_HOST", c.host);
    EXPECT_EQ(MayHaveExternal(c.origin), c.external) << c.host << " " << c.origin;
  }
}

}  // namespace
}  // namespace balvek::webview
