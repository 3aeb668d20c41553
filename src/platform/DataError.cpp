/*
 * Shows a data error's box through the boxes installed on the calling thread, or else through the
 * active dialog service, then throws. Installers nest by restoring the pointer they replaced.
 */
#include "platform/DataError.h"

#include "platform/Dialogs.h"

namespace balvek::platform {

namespace {
// Per thread, so boxes installed by one worker never see another thread's errors.
thread_local DataErrorBoxes* installed = nullptr;
}  // namespace

void ThrowDataError(WindowHandle owner, std::string_view text, std::string_view caption, std::uint32_t flags) {
  if (installed)
    installed->Show(owner, text, caption, flags);
  else
    Dialogs().MessageBox(owner, text, caption, flags);
  throw DataError(std::string(text));
}

ScopedDataErrorBoxes::ScopedDataErrorBoxes(DataErrorBoxes& boxes) : previous_(installed) { installed = &boxes; }

ScopedDataErrorBoxes::~ScopedDataErrorBoxes() { installed = previous_; }

}  // namespace balvek::platform
