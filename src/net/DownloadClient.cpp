/*
 * A blocking record download client over POSIX IPv4 sockets. SendRequest parses the URL, opens a
 * new connection with send and receive timeouts, sends the text from BuildRequest and reads the
 * header through a SocketSource. OpenUrl repeats SendRequest through redirections, and Download
 * then reads the body from the same socket. The header and body readers take any ByteSource. The
 * socket is the only state kept between calls: each SendRequest closes the previous one, and the
 * destructor closes the last.
 */
#include "net/DownloadClient.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <limits>

#include "platform/DebugLog.h"
#include "platform/ServiceHost.h"

namespace balvek::net {
namespace {

// Neither a Windows platform id (0..2) nor a real one: this client runs on Linux.
constexpr int kOsPlatformId = 0;
// Size of the stack buffer passed to each body Receive call.
constexpr std::size_t kBodyBlock = 8192;

// The digits at the start of `text`, saturating instead of wrapping.
std::uint64_t LeadingNumber(std::string_view text) {
  std::uint64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    // Above (max - 9) / 10, multiplying by 10 and adding a digit could wrap, so n sticks at the
    // maximum instead. Reading stops at the first non-digit, so "302 Found" gives 302 and empty
    // text gives 0.
    n = n > (std::numeric_limits<std::uint64_t>::max() - 9) / 10 ? std::numeric_limits<std::uint64_t>::max()
                                                                  : n * 10 + static_cast<unsigned>(c - '0');
  }
  return n;
}

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A wait that ran out shows as EAGAIN (receive) or EINPROGRESS (connect).
int SocketError() {
  int e = errno;
  return e == EAGAIN || e == EWOULDBLOCK || e == EINPROGRESS ? ETIMEDOUT : e;
}

// A name is looked up forward; a numeric address must have a reverse entry,
// as the host lookup by address requires.
int Resolve(const std::string& host, in_addr& address) {
  // Only a host starting with a letter is looked up by name, and only its first address is used.
  // An empty host fails inet_pton and gives kHostNotFound.
  if (!host.empty() && IsAsciiLetter(host[0])) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return kHostNotFound;
    address = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
    return 0;
  }
  if (inet_pton(AF_INET, host.c_str(), &address) != 1) return kHostNotFound;
  sockaddr_in numeric{};
  numeric.sin_family = AF_INET;
  numeric.sin_addr = address;
  char name[NI_MAXHOST];
  // NI_NAMEREQD makes the call fail when the address has no name. The name found is not used.
  if (getnameinfo(reinterpret_cast<sockaddr*>(&numeric), sizeof numeric, name, sizeof name, nullptr,
                  0, NI_NAMEREQD) != 0)
    return kHostNotFound;
  return 0;
}

void SetTimeouts(int socket, std::chrono::milliseconds timeout) {
  timeval tv{};
  // 10000 ms gives 10 s and 0 µs; 1500 ms gives 1 s and 500000 µs.
  tv.tv_sec = static_cast<time_t>(timeout.count() / 1000);
  tv.tv_usec = static_cast<suseconds_t>(timeout.count() % 1000 * 1000);
  setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}

class SocketSource final : public ByteSource {
 public:
  explicit SocketSource(int socket) : socket_(socket) {}
  long Receive(void* buffer, std::size_t size) override {
    ssize_t n;
    // A receive interrupted by a signal is retried. Any other negative result leaves errno for
    // SocketError.
    do n = recv(socket_, buffer, size, 0);
    while (n < 0 && errno == EINTR);
    return n;
  }

 private:
  int socket_;
};

}  // namespace

DownloadClient::DownloadClient(std::chrono::milliseconds timeout) : timeout_(timeout) {}

DownloadClient::~DownloadClient() { CloseSocket(); }

void DownloadClient::CloseSocket() {
  if (socket_ >= 0) close(socket_);
  // Resetting to -1 lets the destructor and SendRequest both call this without closing a
  // descriptor twice.
  socket_ = -1;
}

int DownloadClient::SendRequest(std::string_view url, int& status, std::uint32_t& content_length,
                                std::string& location) {
  CloseSocket();
  const std::string_view::size_type scheme = url.find("://");
  if (scheme == std::string_view::npos) return kInvalidArg;
  std::string_view rest = url.substr(scheme + 3);
  const std::string host(rest.substr(0, rest.find_first_of("/:")));
  rest.remove_prefix(host.size());
  std::uint16_t port = 80;
  if (!rest.empty() && rest.front() == ':') {
    rest.remove_prefix(1);
    std::string_view::size_type digits = 0;
    while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
    port = static_cast<std::uint16_t>(LeadingNumber(rest.substr(0, digits)));
    rest.remove_prefix(digits);
  }
  const std::string_view path = !rest.empty() && rest.front() == '/' ? rest : std::string_view("/");

  socket_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (socket_ < 0) return SocketError();
  // Timeouts are set before connect so the connect wait is bounded as well.
  SetTimeouts(socket_, timeout_);

  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_port = htons(port);
  if (int r = Resolve(host, peer.sin_addr); r != 0) return r;
  if (connect(socket_, reinterpret_cast<sockaddr*>(&peer), sizeof peer) != 0) {
    int error = SocketError();
    platform::DebugLog("connect error=%d\r\n", error);
    return error;
  }

  // MSG_NOSIGNAL: a peer that has gone must not raise SIGPIPE in the client.
  const std::string request = BuildRequest(path, host);
  (void)send(socket_, request.data(), request.size(), MSG_NOSIGNAL);

  SocketSource source(socket_);
  ResponseHeader response;
  // The header is read first so the socket is left at the first body byte.
  if (int r = ReadResponseHeader(source, response); r != 0) return r;
  status = response.status;
  content_length = response.content_length;
  location = std::move(response.location);
  return 0;
}

int ReadResponseHeader(ByteSource& source, ResponseHeader& response) {
  std::string header;
  for (;;) {
    char byte;
    // A close before the blank line counts as a cut header.
    const long n = source.Receive(&byte, 1);
    if (n < 0) return SocketError();
    if (n == 0) return kInvalidHeader;
    header.push_back(byte);
    // Once the header passes kMaxHeaderBytes it is rejected, even if its blank line would come
    // next.
    if (header.size() > kMaxHeaderBytes) return kInvalidHeader;
    if (header.size() >= 4 && header.compare(header.size() - 4, 4, "\r\n\r\n") == 0) break;
  }

  auto leading = [](std::string_view text, std::uint64_t max) {
    std::uint64_t n = LeadingNumber(text);
    return n > max ? max : n;
  };
  // "HTTP/1.1 302 Found" gives 302. Prefixes match case-sensitively and anywhere in the header. A
  // missing Content-Length gives 0, which the body reader takes as reading to the end.
  response.status = static_cast<int>(leading(GetHeaderValue(header, "HTTP/1.1 ", "\r\n"), INT32_MAX));
  if (response.status == 0)
    response.status = static_cast<int>(leading(GetHeaderValue(header, "HTTP/1.0 ", "\r\n"), INT32_MAX));
  response.content_length = static_cast<std::uint32_t>(
      leading(GetHeaderValue(header, "Content-Length: ", "\r\n"), UINT32_MAX));
  response.location = GetHeaderValue(header, "Location: ", "\r\n");
  return 0;
}

int DownloadClient::OpenUrl(std::string_view url) {
  std::string current(url);
  for (int requests_left = 10; requests_left > 0; --requests_left) {
    std::string location;
    int r = SendRequest(current, status_, content_length_, location);
    if (r != 0) return r;
    if (status_ == 200) return 0;
    if (status_ == 404) return kNotFound;
    // Every other answer redirects, to wherever its Location points.
    current = std::move(location);
  }
  // Ten answers that are neither 200 nor 404 end here.
  return kTooManyRedirections;
}

int DownloadClient::Download(std::string_view url, std::string& body) {
  if (int r = OpenUrl(url); r != 0) return r;
  SocketSource source(socket_);
  // Uses the Content-Length of the last answer in the redirection chain.
  return ReadResponseBody(source, content_length_, body);
}

int ReadResponseBody(ByteSource& source, std::uint32_t content_length, std::string& body) {
  // A body of known length is checked before reading. A body of unknown length is checked block by
  // block.
  if (content_length > kMaxBodyBytes) return kBodyTooLarge;
  const std::size_t start = body.size();
  char block[kBodyBlock];
  for (;;) {
    const std::size_t received = body.size() - start;
    std::size_t want = sizeof block;
    if (content_length != 0) {
      if (received >= content_length) break;
      // Bytes past the announced length are not the body: never read them.
      want = std::min<std::size_t>(want, content_length - received);
    }
    const long n = source.Receive(block, want);
    if (n < 0) return SocketError();
    if (n == 0) {
      // A body shorter than announced is a broken download, not a record.
      if (content_length != 0) return kBodyCut;
      break;
    }
    if (received + static_cast<std::size_t>(n) > kMaxBodyBytes) return kBodyTooLarge;
    body.append(block, static_cast<std::size_t>(n));
  }
  return 0;
}

std::string GetHeaderValue(std::string_view header, std::string_view prefix, std::string_view end) {
  std::string_view::size_type at = header.find(prefix);
  if (at == std::string_view::npos) return {};
  at += prefix.size();
  std::string_view::size_type stop = header.find(end, at);
  // A prefix directly followed by `end` yields empty, the same as a missing one.
  if (stop == std::string_view::npos || stop == at) return {};
  return std::string(header.substr(at, stop - at));
}

std::string BuildRequest(std::string_view path, std::string_view host) {
  std::string request;
  // HTTP/1.0 makes the server end the connection after one response, so a body of unknown length
  // ends at the close. The gzip and deflate offer means the body may arrive compressed.
  request.append("GET ").append(path).append(" HTTP/1.0\r\n");
  request.append("User-Agent: Mozilla/4.0 (compatible; D-ORB BALVEK;")
      .append(OsVersionPart())
      .append(" ")
      .append(platform::ServiceHomeAddress())
      .append(")\r\n");
  request.append("Accept-Encoding: gzip, deflate\r\n");
  request.append("Host: ").append(host).append("\r\n");
  request.append("Balvek-Client-Type: download\r\n");
  request.append("\r\n");
  return request;
}

std::string OsVersionPart() {
  int major = 0, minor = 0, build = 0;
  utsname name{};
  // sscanf leaves unmatched fields at 0, so release "5.15" gives 5.15.0, and a failed uname gives
  // 0.0.0.
  if (uname(&name) == 0) std::sscanf(name.release, "%d.%d.%d", &major, &minor, &build);
  char text[64];
  std::snprintf(text, sizeof text, " OS%d/%d.%d.%d;", kOsPlatformId, major, minor, build);
  return text;
}

}  // namespace balvek::net
