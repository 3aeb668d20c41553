// balvek-script [OPTIONS] FILE.js [ARGS...]: runs a page script headless.
#include <csignal>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>

#include "app/DataFolder.h"
#include "app/ScriptRunner.h"
#include "platform/CommandLine.h"
#include "platform/Dialogs.h"
#include "platform/Translate.h"

namespace {

const balvek::platform::CommandLine kCommandLine(
    "balvek-script",
    "usage: balvek-script [OPTIONS] FILE.js [ARGS...]\n"
    "  --quiet                 no progress texts (errors are still shown)\n"
    "  --record-folder PATH    make PATH the record folder ([LOG] PATH of config.ini)\n"
    "  --address URL           the address the page is shown at (game notices check it)\n"
    "  --answer yes|no         the answer to every yes/no question (default: the focused button)\n"
    "  --save-as PATH          the file every save dialog chooses (default: the dialog is cancelled)\n"
    "  --help, --version       this text; the program's version\n"
    "The data folder is $XDG_DATA_HOME/D-ORB/balvek/app (config.ini, 00.dat).\n");

}  // namespace

int main(int argc, char** argv) {
  // A reader that goes away (`| head`) fails the page's print, not the
  // run: the run still ends and saves what the page stored.
  std::signal(SIGPIPE, SIG_IGN);
  // The text catalogue is found relative to the program's own path.
  balvek::platform::UseTextCatalogue(balvek::app::ProgramPath());
  balvek::app::ScriptRunOptions options;
  balvek::platform::ConsoleDialogOptions dialogs;
  int i = 1;
  // Options count only before the script file; every argument after FILE goes to the script, even
  // one that starts with "--".
  for (; i < argc && std::string_view(argv[i]).starts_with("--"); ++i) {
    const std::string_view option = argv[i];
    // An option that needs a value but comes last falls through to the error branch below.
    const bool hasValue = i + 1 < argc;
    // --help and --version end the run with the status Standard returns.
    if (const auto status = kCommandLine.Standard(option)) return *status;
    if (option == "--quiet") {
      options.quiet = true;
    } else if (option == "--record-folder" && hasValue) {
      options.record_folder = argv[++i];
    } else if (option == "--address" && hasValue) {
      options.address = argv[++i];
    } else if (option == "--answer" && hasValue) {
      const std::string_view answer = argv[++i];
      if (answer != "yes" && answer != "no") return kCommandLine.Wrong("--answer takes yes or no");
      // Every yes/no question the script raises gets this fixed answer instead of the focused
      // button.
      dialogs.question_answer = answer == "yes" ? balvek::platform::IDYES : balvek::platform::IDNO;
    } else if (option == "--save-as" && hasValue) {
      // The runner works in the data folder: a relative path means the caller's folder.
      std::error_code error;
      dialogs.save_as = std::filesystem::absolute(argv[++i], error).string();
    } else {
      return kCommandLine.Wrong("unknown option or missing value: " + std::string(option));
    }
  }
  // Reached when the arguments ran out while still reading options.
  if (i >= argc) return kCommandLine.Wrong("no script file");
  // Set before the run, so every dialog the script opens uses these answers.
  balvek::platform::SetConsoleDialogOptions(dialogs);
  // The first argument that is not an option is the script itself.
  options.file = argv[i++];
  for (; i < argc; ++i) options.args.emplace_back(argv[i]);
  // The process exits with the runner's status; output and errors go to the two streams given.
  return balvek::app::RunScriptFile(options, std::cout, std::cerr);
}
