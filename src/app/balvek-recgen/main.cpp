// balvek-recgen OUTDIR --games N [--seed S] [--players P]
// Writes N generated four-player game records under OUTDIR/log/<month>/.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "balvek-recgen/Corpus.h"
#include "platform/CommandLine.h"

namespace {

const balvek::platform::CommandLine kCommandLine(
    "balvek-recgen",
    "usage: balvek-recgen OUTDIR --games N [--seed S] [--players P]\n"
    "  writes N generated game records (at most 10000000) under OUTDIR/log/<month>/;\n"
    "  the same seed (default 0) gives the same records\n"
    "  --players P: players named from P distinct names (at most 1000000), the records'\n"
    "  owners skewed towards the first names (a few own many records, many own few)\n"
    "  --help, --version\n");

// Rejects an empty text and any trailing characters; strtoull still skips leading spaces.
bool ParseNumber(const char* text, unsigned long long& value) {
  char* end = nullptr;
  value = std::strtoull(text, &end, 10);
  return *text && *end == '\0';
}

}  // namespace

int main(int argc, char** argv) {
  std::string outdir;
  unsigned long long games = 0, seed = 0, players = 0;
  bool have_games = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (const auto status = kCommandLine.Standard(arg)) return *status;
    // An option given as the last argument has no value, falls through, and is reported as unknown
    // or missing its value.
    if ((arg == "--games" || arg == "--seed" || arg == "--players") && i + 1 < argc) {
      unsigned long long& target = arg == "--games" ? games : arg == "--seed" ? seed : players;
      if (!ParseNumber(argv[++i], target)) return kCommandLine.Wrong(arg + " takes a number");
      // Tracks whether --games was given at all, so that "--games 0" differs from leaving it out.
      have_games = have_games || arg == "--games";
    } else if (outdir.empty() && arg.rfind("--", 0) != 0) {
      outdir = arg;
    } else {
      return kCommandLine.Wrong("unknown option or missing value: " + arg);
    }
  }
  // The caps match the usage text and keep the casts to int and std::uint32_t below in range.
  if (outdir.empty() || !have_games || games > 10000000 || players > 1000000) return kCommandLine.Wrong();
  try {
    const auto paths =
        balvek::recgen::WriteCorpus(outdir, static_cast<int>(games), seed, static_cast<std::uint32_t>(players));
    // Counts the paths returned, one per record written.
    std::printf("%zu records written under %s/log\n", paths.size(), outdir.c_str());
  } catch (const std::exception& e) {
    // A file that cannot be created or written ends the run with status 1; records written before
    // it stay on disk.
    std::fprintf(stderr, "balvek-recgen: %s\n", e.what());
    return 1;
  }
  return 0;
}
