#pragma once
// The main window's switchboard: named commands and the main-thread
// messages of the analyzer. What it shows goes to a MainWindowView (GTK in
// the client, the console in the headless runner).
#include <optional>
#include <string>
#include <string_view>

#include "app/AttachedTasks.h"
#include "platform/Window.h"

namespace balvek::app {

// The main window's commands: the low 16 bits of a WM_COMMAND's wParam. The
// toolbar and the notification icon send them like Enter in the address box.
enum Command : std::uint16_t {
  ID_OK = 1,                  // navigate to the address box text
  ID_CANCEL = 2,              // close the window
  ID_CLOSE = 0xE141,          // the same
  ID_BACK = 4006,
  ID_NEXT = 4007,
  ID_HOME = 4008,             // STATUS/SCRIPT_HOME
  ID_GAME = 4009,             // STATUS/GAME_HOME
  ID_REFRESH = 4010,
  ID_CONFIG = 4011,           // no settings dialog yet
  ID_CHECK_LOG_FOLDER = 4012, // the record-folder check, once after start
};

class MainWindowView {
 public:
  // The status bar's left part.
  virtual void ShowStatus(std::string_view text) = 0;
  // The status bar's right part: the page's status text.
  virtual void ShowPageStatus(std::string_view text) = 0;
  // The text of the address box: the address of the page shown, or what
  // the player is typing there.
  virtual std::string Address() const = 0;
  virtual void SetAddress(std::string_view address) = 0;
  // The address of the document on show, whose script makes the page's
  // requests.
  virtual std::string DocumentAddress() const = 0;
  virtual void SetTitle(std::string_view title) = 0;
  // Destroys the window, which ends the message loop.
  virtual void Close() = 0;
  // A balloon notice on the notification icon, already cut to its sizes.
  virtual void ShowBalloon(std::string_view text, std::string_view title) = 0;

 protected:
  ~MainWindowView() = default;
};

class MainWindow final : public platform::MessageHandler {
 public:
  explicit MainWindow(MainWindowView& view);

  platform::WindowHandle handle() const { return window_.handle(); }
  // The web view window that external objects are bound to.
  void SetWebView(platform::WindowHandle webView) { webView_ = webView; }
  // An analysis (or other attached work) is still running.
  bool HasAttached() const { return !attached_.empty(); }

  platform::LRESULT HandleMessage(platform::WindowHandle window, std::uint32_t message, platform::WPARAM wParam,
                                  platform::LPARAM lParam) override;

 private:
  void Command(std::uint16_t id);
  // The web view's navigation entry: an address, an "about:" pseudo-address
  // or HTML.
  void Navigate(const std::string& text);
  platform::LRESULT NamedCommand(std::string_view command, platform::WPARAM argument);
  // The page's game notices: honoured only on the service's game pages.
  void StartGame(const char16_t* text);
  void TrayPopup(const char16_t* text);
  // The address shown, when both it and the document on show are game
  // pages (the address is written to the log either way). An address box
  // off the game pages says so in a notice; a document off them (the
  // player typing the game page's address over another page) is refused
  // in the log alone, so that a page cannot raise notices.
  std::optional<std::string> GamePage(const char* command);
  void Notice(std::string_view text);

  MainWindowView& view_;
  platform::WindowHandle webView_ = platform::kNoWindow;
  AttachedTasks attached_;  // dropped after the window is gone
  platform::Window window_;
};

}  // namespace balvek::app
