#pragma once
// The UI side of the web view: a WebKitWebView in the client's own web
// context, its navigation entry (the set-text message) and the browser's
// notices, sent to the main window (the parent) as named commands.
#include <webkit2/webkit2.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/Window.h"

namespace balvek::webview {

// A web context whose site data (cookies, caches, local storage) lives under
// `dataFolder`, never in the user's default WebKit folders. The caller owns
// the reference.
WebKitWebContext* CreateWebContext(const std::string& dataFolder);

// Every new-window request the page makes (window.open, a target=_blank
// link): under the service's base address and after a click or key of the
// player's it opens with the desktop's default handler, anything else is
// refused with "POPUP BLOCKED". A page
// whose process ends without being asked to (a crash, a kill, too much
// memory) is replaced by a page of the client's that says so and offers
// Reload; the reason goes to the status bar and the diagnostic log.
class WebView final : public platform::MessageHandler {
 public:
  WebView(WebKitWebContext* context, platform::WindowHandle mainWindow);
  ~WebView();
  WebView(const WebView&) = delete;
  WebView& operator=(const WebView&) = delete;

  platform::WindowHandle handle() const { return window_.handle(); }
  // Reloads without the cache (Ctrl+F5).
  void ReloadBypassingCache();
  // Ends the page's full screen as the page itself would, so that it hears of it.
  void LeaveFullScreen();
  WebKitWebView* view() const { return view_; }
  GtkWidget* widget() const { return GTK_WIDGET(view_); }

  // WM_SETTEXT: the navigation entry. "WRITEHTML" (UTF-16 text): the HTML
  // replaces the current document.
  platform::LRESULT HandleMessage(platform::WindowHandle window, std::uint32_t message, platform::WPARAM wParam,
                                  platform::LPARAM lParam) override;

 private:
  // An address, "about:home", "about:gobackward", "about:goforward",
  // "about:refresh", or HTML (text beginning with "<").
  void Navigate(std::string_view text);
  void WriteHtml(std::string_view html);
  platform::LRESULT Notify(const char* command, const char* text);
  void NewWindow(WebKitNavigationAction* action);

  static void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, WebView* self);
  static void OnTitle(WebKitWebView* view, GParamSpec*, WebView* self);
  static void OnMouseTarget(WebKitWebView* view, WebKitHitTestResult* hit, guint modifiers, WebView* self);
  static gboolean OnDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                 WebView* self);
  static GtkWidget* OnCreate(WebKitWebView* view, WebKitNavigationAction* action, WebView* self);
  static gboolean OnButtonPress(GtkWidget* widget, GdkEventButton* event, WebView* self);
  static void OnTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, WebView* self);

  WebKitWebView* view_;                    // one reference of ours
  std::optional<std::string> hoverLink_;  // the status text last sent for the hovered link
  std::string endedReason_;               // said once the page that says the page ended is shown
  platform::Window window_;
};

}  // namespace balvek::webview
