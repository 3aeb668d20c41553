#pragma once
// The messages of records that a run skips. Each kind of message is shown
// once per run, in the box its reader, replay or worker asks for; the kind is
// the message's first line, since what follows names the record's own file
// or node. A folder of a hundred damaged records thus shows one box per
// kind, and every other message goes to the diagnostic log only.
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include "platform/DataError.h"
#include "platform/WindowHandle.h"

namespace balvek::analysis {

class RecordErrorBoxes final : public platform::DataErrorBoxes {
 public:
  // A new run: every kind is shown again.
  void Clear();
  // Called from the worker and from the main thread; the box is shown
  // without the lock held.
  void Show(platform::WindowHandle owner, std::string_view text, std::string_view caption,
            std::uint32_t flags) override;

 private:
  std::mutex lock_;
  std::set<std::string, std::less<>> shown_;
};

// The first line of `text`: what its kind is known by.
std::string_view MessageKind(std::string_view text);

}  // namespace balvek::analysis
