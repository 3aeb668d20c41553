#pragma once
// The UI process's end of the page boundary. The page's script runs in the
// web process (balvek-webext.so); what it asks of the window arrives here as
// WebKit user messages and goes to the main window as WM__NAMED_COMMAND with
// the payloads the main window's switchboard reads. Message boxes and the
// save dialog are synchronous for the page: the web process asks on a socket
// pair and blocks on its answer; this side answers from the main loop, so the
// UI thread never waits for a web process.
#include <memory>

#include "platform/Dialogs.h"
#include "platform/WindowHandle.h"

typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitWebView WebKitWebView;

namespace balvek::webview {

// Points `context` at the extension's folder (beside the program:
// ../lib/balvek-webext) and hands the extension the data folder (the
// current directory) and the service host. Call before the first view.
void PrepareWebContext(WebKitWebContext* context);

class PageBridge {
 public:
  // Lives no longer than `view`; `dialogs` answers the page's questions with
  // `mainWindow` as their owner.
  PageBridge(WebKitWebView* view, platform::WindowHandle mainWindow, platform::DialogService& dialogs);
  ~PageBridge();
  PageBridge(const PageBridge&) = delete;
  PageBridge& operator=(const PageBridge&) = delete;

  // Questions answered so far (for tests and diagnostics).
  unsigned answered() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace balvek::webview
