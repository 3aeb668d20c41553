#pragma once
// The cache file's uncompressed layout, written independently of the store:
// u32 LE lengths, UTF-16LE text.
#include <cstdint>
#include <string>
#include <string_view>

namespace balvek::testing {

struct CacheLayout {
  std::string bytes;
  CacheLayout& U32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>((v >> (8 * i)) & 0xFF);
    return *this;
  }
  CacheLayout& Text(std::u16string_view s) {
    U32(static_cast<std::uint32_t>(s.size()));
    for (char16_t c : s) {
      bytes += static_cast<char>(c & 0xFF);
      bytes += static_cast<char>(c >> 8);
    }
    return *this;
  }
  CacheLayout& Record(std::u16string_view key, std::u16string_view value, std::u16string_view player) {
    return Text(key).Text(value).Text(player);
  }
};

}  // namespace balvek::testing
