#pragma once
// Downloads of the web view: each asks where to save with the save dialog
// (the server's suggested name filled in, the desktop's download folder
// open, or the home folder without one) before anything is written, shows
// its progress in the status bar's left part, and ends with a notice when
// done or a word in the status bar when it failed or was cancelled.
#include <webkit2/webkit2.h>

#include <functional>
#include <set>
#include <string_view>

namespace balvek::app {

struct DownloadHost {
  GtkWindow* parent = nullptr;  // owner of the save dialog
  std::function<void(std::string_view text)> status;
  std::function<void(std::string_view text, std::string_view title)> notice;
};

class Downloads {
 public:
  Downloads(WebKitWebContext* context, DownloadHost host);
  ~Downloads();
  Downloads(const Downloads&) = delete;
  Downloads& operator=(const Downloads&) = delete;

  // A download that has ended is no longer followed.
  void Forget(WebKitDownload* download);

 private:
  static void OnStarted(WebKitWebContext*, WebKitDownload* download, Downloads* self);

  WebKitWebContext* context_;
  DownloadHost host_;
  std::set<WebKitDownload*> running_;  // one reference each
};

}  // namespace balvek::app
