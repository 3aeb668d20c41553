#pragma once
// Message boxes and the save dialog of the UI process as GTK dialogs, modal
// to the main window. Called on the UI thread only; the web process's
// questions reach them through the page bridge.
#include <gtk/gtk.h>

#include "platform/Dialogs.h"

namespace balvek::app {

class GtkDialogService final : public platform::DialogService {
 public:
  // Boxes with an owner belong to `window` (null: no owner yet).
  void SetOwnerWindow(GtkWindow* window) { window_ = window; }

  int MessageBox(platform::WindowHandle owner, std::string_view text, std::string_view caption,
                 std::uint32_t flags) override;
  std::optional<std::string> SaveFile(const platform::SaveFileRequest& request) override;

 private:
  // Owners are the client's windows, in this process or the page's: all
  // stand for the main window.
  GtkWindow* Parent(platform::WindowHandle owner) const;

  GtkWindow* window_ = nullptr;
};

}  // namespace balvek::app
