/*
 * Handles the options every tool shares. Standard prints usage or version to stdout and returns an
 * exit status, or nothing for any other argument so the caller carries on. Wrong reports a usage
 * error on stderr and returns 2.
 */
#include "platform/CommandLine.h"

#include <cstdio>

namespace balvek::platform {

const char* ProgramVersion() { return BALVEK_VERSION; }

CommandLine::CommandLine(std::string_view program, std::string_view usage) : program_(program), usage_(usage) {}

std::optional<int> CommandLine::Standard(std::string_view argument) const {
  if (argument == "--help") {
    std::fputs(usage_.c_str(), stdout);
  } else if (argument == "--version") {
    std::printf("%s %s\n", program_.c_str(), ProgramVersion());
  } else {
    return std::nullopt;
  }
  // A failed flush of stdout turns the exit status into 1.
  return std::fflush(stdout) == 0 ? 0 : 1;
}

int CommandLine::Wrong(std::string_view problem) const {
  if (!problem.empty())
    std::fprintf(stderr, "%s: %.*s\n", program_.c_str(), static_cast<int>(problem.size()), problem.data());
  std::fputs(usage_.c_str(), stderr);
  return 2;
}

}  // namespace balvek::platform
