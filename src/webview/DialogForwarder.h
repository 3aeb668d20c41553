#pragma once
// The web process's dialog service: each message box and save dialog is a
// question to the UI process on the socket pair it handed over, and the
// page's script waits in a blocking read for the answer. The main loop does
// not run meanwhile, so no page script runs inside the question. Without a
// channel, or when the UI process is gone, the answer is the one the user
// gives by closing the dialog (the default button, a cancelled save).
#include "platform/Dialogs.h"

namespace balvek::webview {

class DialogForwarder final : public platform::DialogService {
 public:
  DialogForwarder() = default;
  ~DialogForwarder() override;
  DialogForwarder(const DialogForwarder&) = delete;
  DialogForwarder& operator=(const DialogForwarder&) = delete;

  // Takes `fd` (this process's end of the pair); a former one is closed.
  void SetChannel(int fd);
  bool HasChannel() const { return fd_ >= 0; }

  int MessageBox(platform::WindowHandle owner, std::string_view text, std::string_view caption,
                 std::uint32_t flags) override;
  std::optional<std::string> SaveFile(const platform::SaveFileRequest& request) override;

 private:
  // The answer packet, or nothing when the channel failed (it is closed then).
  std::optional<std::string> Ask(const std::string& question);

  int fd_ = -1;
};

}  // namespace balvek::webview
