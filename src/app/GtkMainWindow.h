#pragma once
// The main window on the desktop: from top to bottom a strip with the
// toolbar slot on the left and the address box on the right, a 2-pixel
// separator, the find bar (when open), the web view and the two-part status
// bar. It is the MainWindowView of the switchboard, which gets every
// message. It answers the keys of a desktop browser before the page sees
// them (BrowserKeys), zooms the page, prints it, and goes full screen on F11
// or at the page's request, without the strip and the status bar.
#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <string_view>

#include "app/BrowserKeys.h"
#include "app/FindBar.h"
#include "app/MainWindow.h"
#include "app/PageZoom.h"
#include "webview/WebView.h"

namespace balvek::app {

// The web view's area of a new window, and the strip above it and the status
// bar below it.
inline constexpr int kWebViewWidth = 728, kWebViewHeight = 620;
inline constexpr int kStripHeight = 22, kAboveWebView = 27, kStatusBarHeight = 20;
inline constexpr int kMinimumSize = 400;
inline constexpr int kStatusLeftWidth = 300, kStatusInset = 3;

// The status bar alone: its left part (analyzer texts) 300 pixels wide, its
// right part (the page's status text) to the window's edge. Both one line,
// ending in an ellipsis when the text does not fit.
struct StatusBar {
  GtkWidget* bar;
  GtkLabel* left;
  GtkLabel* right;
};
StatusBar MakeStatusBar();

class GtkMainWindow final : public MainWindowView {
 public:
  using NoticeHandler = std::function<void(std::string_view text, std::string_view title)>;

  explicit GtkMainWindow(WebKitWebContext* context);
  ~GtkMainWindow();
  GtkMainWindow(const GtkMainWindow&) = delete;
  GtkMainWindow& operator=(const GtkMainWindow&) = delete;

  // The first page (GAME for the game client, else HOME) and, for the game
  // client, the record-folder check once the loop runs.
  void Start(bool gameClient);
  void Show();

  GtkWindow* window() const { return GTK_WINDOW(window_); }
  platform::WindowHandle handle() const { return switchboard_.handle(); }
  MainWindow& switchboard() { return switchboard_; }
  webview::WebView& webView() { return webView_; }

  // Puts `toolbar` in the strip's left slot (replacing what was there).
  void SetToolbar(GtkWidget* toolbar);
  // Where balloon notices go (the notification icon); none are shown before.
  void SetNoticeHandler(NoticeHandler handler) { notices_ = std::move(handler); }

  void ShowStatus(std::string_view text) override;
  void ShowPageStatus(std::string_view text) override;
  std::string Address() const override;
  void SetAddress(std::string_view address) override;
  std::string DocumentAddress() const override;
  void SetTitle(std::string_view title) override;
  void Close() override;
  void ShowBalloon(std::string_view text, std::string_view title) override;

 private:
  // What a browser key does here; false when there was nothing for it to do
  // and the key goes on to the widget with the focus.
  bool HandleBrowserKey(BrowserKey key);
  bool Escape();
  void Print();
  void ToggleFullScreen();

  static void OnActivate(GtkEntry*, GtkMainWindow* self);
  static gboolean OnKey(GtkWidget*, GdkEventKey* event, GtkMainWindow* self);
  static gboolean OnWindowState(GtkWidget*, GdkEventWindowState* event, GtkMainWindow* self);
  static gboolean OnEnterFullScreen(WebKitWebView*, GtkMainWindow* self);
  static gboolean OnLeaveFullScreen(WebKitWebView*, GtkMainWindow* self);
  static gboolean OnConfigure(GtkWidget*, GdkEventConfigure* event, GtkMainWindow* self);
  static void OnDestroy(GtkWidget*, GtkMainWindow* self);

  GtkWidget* window_;  // null once destroyed
  GtkWidget* toolbarSlot_;
  GtkEntry* address_;
  StatusBar status_;
  GtkWidget* strip_;
  GtkWidget* separator_;
  int width_ = 0, height_ = 0;
  std::string shownAddress_;  // the address of the page shown, which Escape puts back
  bool fullScreen_ = false;
  bool pageFullScreen_ = false;   // the page asked for it (the Fullscreen API)
  bool fullScreenBefore_ = false; // the window was full screen before the page asked
  guint32 pageTabTime_ = 0;       // the time of the last Tab pressed in the page
  NoticeHandler notices_;
  MainWindow switchboard_;
  webview::WebView webView_;
  FindBar findBar_;
  PageZoom zoom_;
};

}  // namespace balvek::app
