#pragma once
// The client's icon in the notification area (a StatusNotifierItem) and its
// notices (freedesktop notifications), both on the session bus. Where the
// desktop has no session bus, no tray (no owner of
// org.kde.StatusNotifierWatcher) or no notification service, that is found
// out before use and written to the diagnostic log; the icon is then left
// out and notices go to the fallback (the status bar).
#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/WindowHandle.h"

namespace balvek::app {

// PREFIX/share/icons beside the program's PREFIX/bin, where the build and the
// installation put the program's icon (named by the application id).
std::string ProgramIconFolder();

struct NotifyIconHost {
  // Receives WM_COMMAND ID_CANCEL from the icon's "Close".
  platform::WindowHandle owner = platform::kNoWindow;
  // Restored and raised from the icon.
  GtkWindow* window = nullptr;
  // Shows a notice's text when no notification service takes it.
  std::function<void(std::string_view)> fallback;
};

class NotifyIcon {
 public:
  // Adds the icon (tooltip "BALVEK").
  explicit NotifyIcon(NotifyIconHost host);
  // Removes the icon; answers still on their way are dropped.
  ~NotifyIcon();
  NotifyIcon(const NotifyIcon&) = delete;
  NotifyIcon& operator=(const NotifyIcon&) = delete;

  // A notice with the information icon and a 10-second time-out; it replaces
  // the one shown before. Text and title come cut to their sizes. Notices go
  // out one at a time, each once the service has answered the one before.
  void ShowBalloon(std::string_view text, std::string_view title);

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace balvek::app
