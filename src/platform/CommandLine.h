#pragma once
// The command-line conventions every program of the client keeps: --help
// prints the usage to standard output and exits 0, --version prints the
// program's name and version and exits 0, a wrong option or argument prints
// the usage to standard error and exits 2.
#include <optional>
#include <string>
#include <string_view>

namespace balvek::platform {

// The version of the client and of every program built with it ("1.03").
const char* ProgramVersion();

class CommandLine {
 public:
  // `usage`: the whole usage text, beginning with "usage: NAME ..." and
  // ending with a line break.
  CommandLine(std::string_view program, std::string_view usage);

  // For --help and --version: prints their answer and gives the exit status
  // (0). For anything else nothing.
  std::optional<int> Standard(std::string_view argument) const;

  // Prints "NAME: `problem`" (when given) and the usage to standard error and
  // gives the exit status 2.
  int Wrong(std::string_view problem = {}) const;

 private:
  std::string program_;
  std::string usage_;
};

}  // namespace balvek::platform
