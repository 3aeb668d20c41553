#pragma once
// The headless page runner: one page script in a fresh context whose
// window.external is the client's external object, run to completion on the
// main loop.
#include <iosfwd>
#include <string>
#include <vector>

namespace balvek::app {

struct ScriptRunOptions {
  std::string file;               // the page script
  std::vector<std::string> args;  // scriptArgs
  bool quiet = false;             // no progress texts; "ERROR(" texts and message boxes still shown
  std::string address;            // the address box's text; empty: the script's file:// address
  std::string record_folder;      // stored as the record folder ([LOG] PATH) before the run; empty: as it is
};

// Runs in the data folder until the script calls exit(code) or nothing is left to do (no timer,
// no pending message, no attached work). print() writes lines to `out`;
// status texts, message boxes and uncaught exceptions ("FILE:LINE: message")
// go to `err`. The analysis cache is saved at the end if it changed; a
// damaged cache file that was kept aside is named on `err`.
// Returns the exit code: exit's argument, 0, or 1 after an uncaught
// exception, an unreadable file, when the cache could not be saved (unless
// exit was given a status), or when the page did not call exit and its
// last analysis run ended in an error without OnAnalyzeEnd. SIGINT or SIGTERM stops the run like
// exit(); the cache is saved, then the process ends by that signal.
int RunScriptFile(const ScriptRunOptions& options, std::ostream& out, std::ostream& err);

}  // namespace balvek::app
