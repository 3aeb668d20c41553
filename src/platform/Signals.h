#pragma once
// How a program of the client ends on the user's signals. SIGINT and SIGTERM
// ask the program to stop its work and keep what it has (the caller saves and
// then ends by the same signal); a second one while the first is handled
// ends the process at once, for a program that no longer answers.
#include <functional>

namespace balvek::platform {

class InterruptWatch {
 public:
  // `onSignal` runs on the main loop (the default GLib main context), never
  // inside the signal handler. One watch at a time.
  explicit InterruptWatch(std::function<void(int signal)> onSignal);
  // Restores the handlers that were there before.
  ~InterruptWatch();
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;

 private:
  std::function<void(int)> onSignal_;
  unsigned source_ = 0;
};

// Ends the process by `signal` with its default action, so that the parent
// sees the status that signal gives (a shell shows 128 + the number).
[[noreturn]] void EndBySignal(int signal);

}  // namespace balvek::platform
