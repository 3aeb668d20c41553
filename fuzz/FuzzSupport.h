#pragma once
// What the fuzz targets share: a check that reports and aborts (so that the
// fuzzer keeps the input), and a scratch folder for targets that need files.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace balvek::fuzz {

[[noreturn]] inline void Fail(const char* what, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
  std::abort();
}

#define FUZZ_CHECK(condition) \
  ((condition) ? void(0) : ::balvek::fuzz::Fail(#condition, __FILE__, __LINE__))

// A fresh folder for this process, on a memory file system when there is
// one, removed when the process ends normally.
inline const std::string& ScratchFolder() {
  static const std::string folder = [] {
    const std::filesystem::path base =
        std::filesystem::is_directory("/dev/shm") ? std::filesystem::path("/dev/shm")
                                                  : std::filesystem::temp_directory_path();
    std::string pattern = (base / "balvek-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    static const std::string made = pattern;
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(made, ignored);
    });
    return pattern;
  }();
  return folder;
}

}  // namespace balvek::fuzz
