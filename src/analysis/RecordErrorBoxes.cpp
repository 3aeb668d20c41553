/*
 * Shows a skipped record's message box only for the first message of each kind in a run, and sends
 * repeats to the diagnostic log.
 */
#include "analysis/RecordErrorBoxes.h"

#include "platform/DebugLog.h"
#include "platform/Dialogs.h"

namespace balvek::analysis {

// "INVALID FILE\r\n/x" gives "INVALID FILE"; a text without a line break is its own kind.
std::string_view MessageKind(std::string_view text) { return text.substr(0, text.find_first_of("\r\n")); }

void RecordErrorBoxes::Clear() {
  std::lock_guard guard(lock_);
  shown_.clear();
}

void RecordErrorBoxes::Show(platform::WindowHandle owner, std::string_view text, std::string_view caption,
                            std::uint32_t flags) {
  bool first;
  {
    std::lock_guard guard(lock_);
    first = shown_.emplace(MessageKind(text)).second;
  }
  if (first) {
    platform::Dialogs().MessageBox(owner, text, caption, flags);
  } else {
    // Copied to get the zero byte that %s needs.
    const std::string copy(text);
    platform::DebugLog("MESSAGE SHOWN BEFORE %s\r\n", copy.c_str());
  }
}

}  // namespace balvek::analysis
