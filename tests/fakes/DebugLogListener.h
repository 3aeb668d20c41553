#pragma once
// Receives the client's diagnostic datagrams for one test. The test process
// listens on a port of its own, which the system picks on the first use and
// the process's channel then sends to (the web processes it starts too), so
// test processes never meet on the machine's 514, and a listener never
// misses lines for want of a port. One listener at a time.  Tests must link
// balvek_platform.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/DebugLog.h"

namespace balvek::testing {

class DebugLogListener {
 public:
  // Binds the process's port and points the channel at it; a test that
  // starts a web process calls it first, so that the process takes the port.
  static int Socket() {
    static const int fd = [] {
      const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      socklen_t length = sizeof address;
      if (s < 0 || bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
          getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        std::abort();
      platform::SetDebugLogPort(ntohs(address.sin_port));
      return s;
    }();
    return fd;
  }

  // Lines of earlier listeners still on their way are passed over: a marker
  // goes out, and what came before it is dropped. The channel's first line
  // after a time without listener may only pick up the earlier refusal and
  // be lost, so the marker is sent until one arrives.
  DebugLogListener() : fd_(Socket()) {
    const std::string marker = "listener " + std::to_string(++count_) + "\r\n";
    bool arrived = false;
    for (int attempt = 0; attempt < 5 && !arrived; ++attempt) {
      platform::DebugLog("%s", marker.c_str());
      arrived = Saw(marker);
    }
    lines_.clear();
  }
  DebugLogListener(const DebugLogListener&) = delete;
  DebugLogListener& operator=(const DebugLogListener&) = delete;

  // Every line received so far (each datagram is one line and its zero byte).
  std::vector<std::string> Lines() {
    char buffer[2048];
    for (;;) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) break;
      ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      lines_.emplace_back(buffer, static_cast<std::size_t>(n) - (buffer[n - 1] == 0 ? 1 : 0));
    }
    return lines_;
  }

  bool Saw(const std::string& line) {
    for (const std::string& l : Lines())
      if (l == line) return true;
    return false;
  }

 private:
  static inline int count_ = 0;
  int fd_;
  std::vector<std::string> lines_;
};

}  // namespace balvek::testing
