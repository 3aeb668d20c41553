// libFuzzer target: any bytes as what a server sends back, through the
// response reader: the header up to its blank line, then the body by its
// Content-Length or up to the end. The first input byte sets how many bytes
// each receive hands over, so that cut reads are exercised too.
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "net/DownloadClient.h"

namespace {

using namespace balvek::net;

class MemorySource final : public ByteSource {
 public:
  MemorySource(std::string_view bytes, std::size_t piece) : bytes_(bytes), piece_(piece) {}
  long Receive(void* buffer, std::size_t size) override {
    const std::size_t n = std::min({size, piece_, bytes_.size()});
    std::memcpy(buffer, bytes_.data(), n);
    bytes_.remove_prefix(n);
    return static_cast<long>(n);
  }
  std::size_t left() const { return bytes_.size(); }

 private:
  std::string_view bytes_;
  std::size_t piece_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = data[0] ? data[0] : 8192;
  const std::string_view response(reinterpret_cast<const char*>(data) + 1, size - 1);
  MemorySource source(response, piece);
  ResponseHeader header;
  const int result = ReadResponseHeader(source, header);
  if (result != 0) {
    FUZZ_CHECK(result == kInvalidHeader);
    return 0;
  }
  // The header ends at its first blank line, within the limit.
  const std::size_t headerBytes = response.size() - source.left();
  FUZZ_CHECK(headerBytes <= kMaxHeaderBytes);
  FUZZ_CHECK(response.substr(0, headerBytes).find("\r\n\r\n") == headerBytes - 4);
  FUZZ_CHECK(header.status >= 0);
  FUZZ_CHECK(header.location.find("\r\n") == std::string::npos);

  std::string body = "kept";  // the body is appended to what the caller holds
  const int read = ReadResponseBody(source, header.content_length, body);
  const std::string_view rest = response.substr(headerBytes);
  if (header.content_length == 0) {
    FUZZ_CHECK(read == 0 && body.substr(4) == rest);
  } else if (header.content_length > kMaxBodyBytes) {
    FUZZ_CHECK(read == kBodyTooLarge && body == "kept");
  } else if (rest.size() < header.content_length) {
    FUZZ_CHECK(read == kBodyCut);
  } else {
    // Bytes past the announced length stay unread.
    FUZZ_CHECK(read == 0 && body.substr(4) == rest.substr(0, header.content_length));
    FUZZ_CHECK(source.left() == rest.size() - header.content_length);
  }
  return 0;
}
