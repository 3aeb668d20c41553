#include "platform/ServiceHost.h"

#include <gtest/gtest.h>

#include "fakes/ScopedEnv.h"

namespace balvek::platform {
namespace {

// The requests that carry the client's header: those to the service's web host.
TEST(IsServiceAddress, TheConfiguredHostAndPortUnderHttpOrHttps) {
  const balvek::testing::ScopedEnv host("BALVEK_SERVICE_HOST", "127.0.0.1:8080");
  const struct {
    const char* address;
    bool service;
  } cases[] = {
      {"http://127.0.0.1:8080/0/", true},
      {"https://127.0.0.1:8080/0/log/?2011010512gm-0009-0000-aaaaaaaa", true},
      {"HTTP://127.0.0.1:8080/", true},
      {"http://127.0.0.1:8081/0/", false},
      {"http://127.0.0.1/0/", false},
      {"http://localhost:8080/0/", false},
      {"http://127.0.0.1.evil.test:8080/", false},
      {"http://evil.test/?http://127.0.0.1:8080/", false},
      {"ftp://127.0.0.1:8080/", false},
      {"data:text/html,127.0.0.1:8080", false},
      {"file:///127.0.0.1:8080/", false},
      {"127.0.0.1:8080/0/", false},  // no scheme: no address
      {"", false},
  };
  // The address is printed on failure to show which case broke.
  for (const auto& c : cases) EXPECT_EQ(IsServiceAddress(c.address), c.service) << c.address;
}

}  // namespace
}  // namespace balvek::platform
