#pragma once
// Errors in the data (a malformed record, an impossible hand, a failed
// download): the user sees a message box, then the work in progress ends by
// this exception; the replay or the worker turns it into a status and the
// process goes on.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/WindowHandle.h"

namespace balvek::platform {

class DataError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Shows `text` through Dialogs() (owner, caption and flags as for
// DialogService::MessageBox), or through the DataErrorBoxes installed on
// this thread, then throws DataError carrying `text`.
[[noreturn]] void ThrowDataError(WindowHandle owner, std::string_view text, std::string_view caption,
                                 std::uint32_t flags);

// Takes over the boxes of the data errors thrown on the thread that installs
// it, for as long as it is installed: a run over many records decides which
// of them the user sees.
class DataErrorBoxes {
 public:
  virtual void Show(WindowHandle owner, std::string_view text, std::string_view caption, std::uint32_t flags) = 0;

 protected:
  ~DataErrorBoxes() = default;
};

// Installs `boxes` on this thread for its lifetime; the one it replaced
// comes back after.
class ScopedDataErrorBoxes {
 public:
  explicit ScopedDataErrorBoxes(DataErrorBoxes& boxes);
  ~ScopedDataErrorBoxes();
  ScopedDataErrorBoxes(const ScopedDataErrorBoxes&) = delete;
  ScopedDataErrorBoxes& operator=(const ScopedDataErrorBoxes&) = delete;

 private:
  DataErrorBoxes* previous_;
};

}  // namespace balvek::platform
