#pragma once
// What one page of the web view has in the web process: the stand-ins for
// the main window and the web view window that page script's objects talk
// to. The main window's requests that belong to the UI ("STATUS",
// "STARTGAME", "TRAYPOPUP") go to the UI process as user messages; the
// analyzer's main-thread messages are handled here, where the analyzer lives.
#include <optional>

#include "app/AttachedTasks.h"
#include "app/HeadlessWindows.h"
#include "platform/Window.h"
#include "webview/ScriptContext.h"

typedef struct _WebKitWebPage WebKitWebPage;
typedef struct _WebKitFrame WebKitFrame;

namespace balvek::app {

class PageHost final : public platform::MessageHandler {
 public:
  explicit PageHost(WebKitWebPage* page);
  // The page is gone: its document closes and its runs end.
  ~PageHost();
  PageHost(const PageHost&) = delete;
  PageHost& operator=(const PageHost&) = delete;

  // The main frame has a new document (its window object was cleared): the
  // former document's runs end and its objects let go of it. `frame` is
  // null for a document that gets no window.external, nor anything else of
  // the client's.
  void NewDocument(WebKitFrame* frame);

  platform::LRESULT HandleMessage(platform::WindowHandle window, std::uint32_t message, platform::WPARAM wParam,
                                  platform::LPARAM lParam) override;

 private:
  void Forward(const char* command, platform::WPARAM argument);
  // A line in the status bar when damaged cache files were kept aside since
  // the last time: the store lives in this process.
  void TellKeptCopies();
  void CloseDocument();

  WebKitWebPage* page_;
  AttachedTasks attached_;  // dropped after both windows are gone
  platform::Window window_;
  HeadlessWebView webView_;
  std::optional<webview::ScriptContext> document_;
};

}  // namespace balvek::app
