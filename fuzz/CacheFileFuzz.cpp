// libFuzzer target: any bytes as the cache file "00.dat" (gzip or, as the
// reader also takes it, plain). The loader must keep memory bounded by what
// the stream holds, and what it loads must come back unchanged from a save
// and a second load: every lasting entry with a value, with its player.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& folder = balvek::fuzz::ScratchFolder();
  const std::string input = folder + "/input.dat", output = folder + "/output.dat";
  WriteFile(input, data, size);
  LogAnaCache loaded(input);
  loaded.Load();
  FUZZ_CHECK(!loaded.dirty());
  const std::vector<Saved> kept = Lasting(loaded);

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
