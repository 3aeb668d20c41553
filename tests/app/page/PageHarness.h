#pragma once
// A real web view in a test program: its own Xvfb display, an HTTP server on
// 127.0.0.1, a data folder under a temporary XDG_DATA_HOME, and the UI side
// of the page boundary (main window switchboard, PageBridge, a recording
// dialog service). Every wait is on the main loop with a time-out.
#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/MainWindow.h"
#include "fakes/RecordingDialogs.h"
#include "fakes/TempDir.h"
#include "net/TestHttpServer.h"
#include "webview/PageBridge.h"

namespace balvek::test {

// Xvfb on a display it picks itself (-displayfd); DISPLAY points there.
class XvfbDisplay {
 public:
  XvfbDisplay();
  ~XvfbDisplay();
  bool ok() const { return pid_ > 0; }
  const std::string& error() const { return error_; }

 private:
  int pid_ = -1;
  std::string error_;
};

// What the main window shows, recorded; the address is the view's.
class RecordingMainView final : public app::MainWindowView {
 public:
  explicit RecordingMainView(WebKitWebView*& view) : view_(view) {}
  void ShowStatus(std::string_view text) override { statuses.emplace_back(text); }
  void ShowPageStatus(std::string_view) override {}
  std::string Address() const override;
  void SetAddress(std::string_view) override {}
  std::string DocumentAddress() const override { return Address(); }
  void SetTitle(std::string_view) override {}
  void Close() override {}
  void ShowBalloon(std::string_view text, std::string_view) override { balloons.emplace_back(text); }

  std::vector<std::string> statuses;
  std::vector<std::string> balloons;

 private:
  WebKitWebView*& view_;
};

// Pages by path; every request is kept with its headers.
class PageServer {
 public:
  PageServer();
  void Add(const std::string& path, std::string html) { pages_[path] = std::move(html); }
  std::string Url(const std::string& path) const { return server_->base() + path; }
  std::string host() const { return "127.0.0.1:" + std::to_string(server_->port()); }
  std::vector<std::string> Requests() const { return server_->requests(); }

 private:
  std::map<std::string, std::string> pages_;
  std::unique_ptr<testing::TestHttpServer> server_;
};

class PageHarness {
 public:
  PageHarness();
  ~PageHarness();

  // Runs the main loop until `done` or the time-out; false on time-out.
  bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(30));
  // Loads the address and waits for the load to finish.
  bool Load(const std::string& url);
  // Runs `script` in the page (as a function body; `return` gives the
  // result) and gives its result as JSON, or "!" and the exception's text.
  std::string Run(const std::string& body, std::chrono::milliseconds limit = std::chrono::seconds(30));
  // The web process now showing the page, found among this program's children.
  std::vector<int> WebProcesses() const;

  testing::TempDir home;
  std::string records;  // the record folder
  PageServer server;
  testing::RecordingDialogs dialogs;
  WebKitWebView* view = nullptr;
  RecordingMainView mainView{view};
  std::optional<app::MainWindow> mainWindow;
  std::unique_ptr<webview::PageBridge> bridge;
  int terminations = 0;

 private:
  GtkWidget* window_ = nullptr;
};

// The records that balvek-recgen writes beside this program.
void MakeRecords(const std::string& folder, int games, int seed);

}  // namespace balvek::test
