// libFuzzer target: any bytes as the cache file "00.dat" (gzip or, as the
// reader also takes it, plain). The loader must keep memory bounded by what
// the stream holds, and what it loads must come back unchanged from a save
// and a second load: every lasting entry with a value, with its player. A
// file it cannot read whole is kept aside byte for byte, once, and what it
// read stands in its place as a whole file; any other file is left as it is.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "analysis/LogAnaCache.h"

namespace {

using balvek::analysis::CacheEntry;
using balvek::analysis::CacheKeyKind;
using balvek::analysis::KindOfKey;
using balvek::analysis::LogAnaCache;

struct Saved {
  std::u16string key, value, player;
  bool operator==(const Saved&) const = default;
};

// What a save keeps of `cache`, in key order.
std::vector<Saved> Lasting(const LogAnaCache& cache) {
  std::vector<Saved> saved;
  cache.ForEach([&](const std::u16string& key, const CacheEntry& entry) {
    if (KindOfKey(key) == CacheKeyKind::kLasting && !entry.value.empty())
      saved.push_back({key, entry.value, entry.player});
  });
  return saved;
}

void WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  FUZZ_CHECK(fd >= 0);
  FUZZ_CHECK(size == 0 || write(fd, data, size) == static_cast<ssize_t>(size));
  close(fd);
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& folder = balvek::fuzz::ScratchFolder();
  const std::string input = folder + "/input.dat", output = folder + "/output.dat";
  WriteFile(input, data, size);
  LogAnaCache loaded(input);
  loaded.Load();
  FUZZ_CHECK(!loaded.dirty());
  const std::vector<Saved> kept = Lasting(loaded);
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> copies = loaded.TakeKeptCopies();
  FUZZ_CHECK(copies.size() <= 1);
  if (copies.empty()) {
    FUZZ_CHECK(ReadAll(input) == bytes);
  } else {
    FUZZ_CHECK(size > 0 && ReadAll(copies[0]) == bytes);
    unlink(copies[0].c_str());
    LogAnaCache replaced(input);
    replaced.Load();
    FUZZ_CHECK(replaced.TakeKeptCopies().empty());
    FUZZ_CHECK(Lasting(replaced) == kept);
  }

  unlink(output.c_str());
  LogAnaCache copy(output);
  copy.Load();
  for (const Saved& entry : kept) copy.Set(entry.key, entry.value, entry.player);
  FUZZ_CHECK(copy.Save());
  LogAnaCache reloaded(output);
  reloaded.Load();
  FUZZ_CHECK(Lasting(reloaded) == kept);
  FUZZ_CHECK(reloaded.size() == kept.size());
  return 0;
}
