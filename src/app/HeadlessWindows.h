#pragma once
// The main window and the web view window without a display, for the
// headless page runner: same message handling, console output.
#include <iosfwd>
#include <string>

#include "app/MainWindow.h"
#include "platform/Window.h"
#include "script/Ref.h"
#include "webview/ScriptContext.h"

namespace balvek::app {

// Status texts (under quiet only the "ERROR(" ones) and balloon notices go
// to `err` as lines;
// the address box holds `address` until a navigation completes. The console
// has no title, page status or window to close.
class ConsoleMainWindowView final : public MainWindowView {
 public:
  ConsoleMainWindowView(std::ostream& err, bool quiet, std::string address)
      : err_(err), quiet_(quiet), address_(std::move(address)) {}
  void ShowStatus(std::string_view text) override;
  void ShowPageStatus(std::string_view) override {}
  std::string Address() const override { return address_; }
  void SetAddress(std::string_view address) override { address_ = address; }
  // The runner's one document stands at the address given.
  std::string DocumentAddress() const override { return address_; }
  void SetTitle(std::string_view) override {}
  void Close() override {}
  void ShowBalloon(std::string_view text, std::string_view title) override;

 private:
  std::ostream& err_;
  bool quiet_;
  std::string address_;
};

// The web view window of a page: answers "GETSCRIPT" with the current
// document's global object and asks the main window for each document's
// external object.
class HeadlessWebView final : public platform::MessageHandler {
 public:
  HeadlessWebView(platform::WindowHandle mainWindow, webview::ScriptContext& page);
  explicit HeadlessWebView(platform::WindowHandle mainWindow);

  // The document shown from now on (not owned; it stays until replaced or
  // cleared).
  void SetPage(webview::ScriptContext& page);
  // No document: "GETSCRIPT" answers none.
  void ClearPage() { page_ = nullptr; }

  platform::WindowHandle handle() const { return window_.handle(); }
  platform::LRESULT HandleMessage(platform::WindowHandle window, std::uint32_t message, platform::WPARAM wParam,
                                  platform::LPARAM lParam) override;

 private:
  script::Ref<script::Dispatch> RequestExternal();

  webview::ScriptContext* page_ = nullptr;
  platform::Window window_;
};

}  // namespace balvek::app
