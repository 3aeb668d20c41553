#include "webview/WebView.h"

#include <string>
#include <vector>

#include "platform/DebugLog.h"
#include "platform/Folders.h"
#include "platform/I18n.h"
#include "platform/Languages.h"
#include "platform/Messages.h"
#include "platform/ServiceHost.h"
#include "platform/Settings.h"
#include "platform/Text.h"

namespace balvek::webview {
namespace {

constexpr guint kBackButton = 8, kForwardButton = 9;

// A typed address without a scheme ("127.0.0.1:8080/x", "www.example.net")
// is an HTTP address, as a browser's address box takes it.
std::string AddressOf(std::string_view text) {
  std::string address(text);
  if (!address.empty() && !g_uri_peek_scheme(address.c_str())) address.insert(0, "http://");
  return address;
}

void FinishScript(GObject* view, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  if (JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error))
    g_object_unref(value);
  g_clear_error(&error);
}

std::string Escaped(const char* text) {
  gchar* escaped = g_markup_escape_text(text, -1);
  std::string result(escaped);
  g_free(escaped);
  return result;
}

// The page shown in place of one whose process ended: what happened, the
// address, and Reload, which loads the address again.
std::string EndedPage(const char* reason, const char* address) {
  const std::string title = Escaped(_("This page has stopped"));
  return "<!doctype html><html><head><meta charset='utf-8'><title>" + title +
         "</title><style>body{font:15px sans-serif;margin:60px auto;max-width:560px;color:#222}"
         "h1{font-size:22px}p.address{color:#555;word-break:break-all}button{font:inherit;padding:4px 18px}"
         "</style></head><body><h1>" +
         title + "</h1><p>" + Escaped(reason) + "</p><p class='address'>" + Escaped(address) +
         "</p><p><button id='reload' autofocus onclick='location.reload()'>" + Escaped(_("Reload")) +
         "</button></p></body></html>";
}

}  // namespace

WebKitWebContext* CreateWebContext(const std::string& dataFolder) {
  const std::string data = platform::JoinPath(dataFolder, "webkit");
  const std::string cache = platform::JoinPath(data, "cache");
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  // The login of the service survives a restart of the client.
  webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(manager),
                                               platform::JoinPath(data, "cookies.sqlite").c_str(),
                                               WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  // The pages' navigator.language is the desktop's language.
  const std::vector<std::string> languages = platform::PreferredLanguageTags();
  std::vector<const char*> list;
  for (const std::string& language : languages) list.push_back(language.c_str());
  list.push_back(nullptr);
  if (!languages.empty()) webkit_web_context_set_preferred_languages(context, list.data());
  return context;
}

WebView::WebView(WebKitWebContext* context, platform::WindowHandle mainWindow)
    : view_(WEBKIT_WEB_VIEW(g_object_ref_sink(webkit_web_view_new_with_context(context)))),
      window_(*this, mainWindow) {
  // Every window.open of the page reaches the new-window rule, not only
  // those that follow a click.
  webkit_settings_set_javascript_can_open_windows_automatically(webkit_web_view_get_settings(view_), TRUE);
  // Files and links dropped on the page are not opened.
  gtk_drag_dest_unset(GTK_WIDGET(view_));
  g_signal_connect(view_, "load-changed", G_CALLBACK(OnLoadChanged), this);
  g_signal_connect(view_, "notify::title", G_CALLBACK(OnTitle), this);
  g_signal_connect(view_, "mouse-target-changed", G_CALLBACK(OnMouseTarget), this);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(OnDecidePolicy), this);
  g_signal_connect(view_, "create", G_CALLBACK(OnCreate), this);
  g_signal_connect(view_, "button-press-event", G_CALLBACK(OnButtonPress), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(OnTerminated), this);
}

WebView::~WebView() {
  g_signal_handlers_disconnect_by_data(view_, this);
  g_object_unref(view_);
}

platform::LRESULT WebView::HandleMessage(platform::WindowHandle, std::uint32_t message, platform::WPARAM wParam,
                                         platform::LPARAM lParam) {
  if (message == platform::WM_SETTEXT && lParam) {
    Navigate(reinterpret_cast<const char*>(lParam));
  } else if (message == platform::WM__NAMED_COMMAND && lParam && wParam &&
             std::string_view(reinterpret_cast<const char*>(lParam)) == "WRITEHTML") {
    WriteHtml(platform::Utf16ToUtf8(reinterpret_cast<const char16_t*>(wParam)));
  }
  return 0;
}

void WebView::ReloadBypassingCache() { webkit_web_view_reload_bypass_cache(view_); }

void WebView::LeaveFullScreen() {
  webkit_web_view_evaluate_javascript(view_, "document.exitFullscreen()", -1, nullptr, nullptr, nullptr, FinishScript,
                                      nullptr);
}

void WebView::Navigate(std::string_view text) {
  if (text.starts_with('<')) {
    WriteHtml(text);
  } else if (text == "about:home") {
    webkit_web_view_load_uri(view_, AddressOf(platform::ScriptHome()).c_str());
  } else if (text == "about:gobackward") {
    webkit_web_view_go_back(view_);
  } else if (text == "about:goforward") {
    webkit_web_view_go_forward(view_);
  } else if (text == "about:refresh") {
    webkit_web_view_reload(view_);
  } else {
    webkit_web_view_load_uri(view_, AddressOf(text).c_str());
  }
}

// document.open/write/close in the page's own world, as the page itself
// would; before the first page there is no document, so the HTML becomes one.
void WebView::WriteHtml(std::string_view html) {
  gchar* valid = g_utf8_make_valid(html.data(), static_cast<gssize>(html.size()));
  if (!webkit_web_view_get_uri(view_)) {
    webkit_web_view_load_html(view_, valid, "about:blank");
  } else {
    GVariantBuilder arguments;
    g_variant_builder_init(&arguments, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&arguments, "{sv}", "html", g_variant_new_string(valid));
    static constexpr const char kWrite[] = "document.open(); document.write(html); document.close();";
    webkit_web_view_call_async_javascript_function(view_, kWrite, -1, g_variant_builder_end(&arguments), nullptr,
                                                   nullptr, nullptr, FinishScript, nullptr);
  }
  g_free(valid);
}

platform::LRESULT WebView::Notify(const char* command, const char* text) {
  return platform::SendMessage(platform::GetParent(handle()), platform::WM__NAMED_COMMAND,
                               reinterpret_cast<platform::WPARAM>(text), reinterpret_cast<platform::LPARAM>(command));
}

void WebView::NewWindow(WebKitNavigationAction* action) {
  const char* address = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const std::string base = platform::ServiceHomeAddress();
  // Only the player's click or key opens the desktop's browser, never a
  // page on its own.
  if (address && std::string_view(address).starts_with(base) && webkit_navigation_action_is_user_gesture(action)) {
    // Whether a handler exists is the desktop's business.
    g_app_info_launch_default_for_uri(address, nullptr, nullptr);
  } else {
    Notify("DISPID_STATUSTEXTCHANGE", "POPUP BLOCKED");
  }
}

void WebView::OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, WebView* self) {
  if (event == WEBKIT_LOAD_COMMITTED) {
    const char* uri = webkit_web_view_get_uri(view);
    self->Notify("DISPID_NAVIGATECOMPLETE", uri ? uri : "");
    // After the navigation's own status (which clears the left part).
    if (!self->endedReason_.empty()) {
      self->Notify("STATUS", self->endedReason_.c_str());
      self->endedReason_.clear();
    }
  } else if (event == WEBKIT_LOAD_FINISHED) {
    self->Notify("DISPID_DOCUMENTCOMPLETE", nullptr);
  }
}

// A page without a title is named by its address, as the window always
// shows what it holds.
void WebView::OnTitle(WebKitWebView* view, GParamSpec*, WebView* self) {
  const char* title = webkit_web_view_get_title(view);
  if (!title || !*title) title = webkit_web_view_get_uri(view);
  self->Notify("DISPID_TITLECHANGE", title ? title : "");
}

// The status text is the address of the link under the mouse; it is sent
// when it changes, so a "POPUP BLOCKED" stays until the next one.
void WebView::OnMouseTarget(WebKitWebView*, WebKitHitTestResult* hit, guint, WebView* self) {
  std::optional<std::string> link;
  if (webkit_hit_test_result_context_is_link(hit)) link = webkit_hit_test_result_get_link_uri(hit);
  if (link == self->hoverLink_) return;
  self->hoverLink_ = link;
  self->Notify("DISPID_STATUSTEXTCHANGE", link ? link->c_str() : nullptr);
}

gboolean WebView::OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                 WebView* self) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* address = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    self->NewWindow(action);
    return TRUE;
  }
  if (self->Notify("DISPID_BEFORENAVIGATE", address ? address : "") != 0) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  return FALSE;
}

// window.open: the browser never opens a window of its own.
GtkWidget* WebView::OnCreate(WebKitWebView*, WebKitNavigationAction* action, WebView* self) {
  self->NewWindow(action);
  return nullptr;
}

gboolean WebView::OnButtonPress(GtkWidget*, GdkEventButton* event, WebView* self) {
  if (event->type != GDK_BUTTON_PRESS) return FALSE;
  if (event->button == kBackButton) {
    webkit_web_view_go_back(self->view_);
    return TRUE;
  }
  if (event->button == kForwardButton) {
    webkit_web_view_go_forward(self->view_);
    return TRUE;
  }
  return FALSE;
}

void WebView::OnTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, WebView* self) {
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  const bool memory = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT;
  const char* address = webkit_web_view_get_uri(view);
  if (!address) address = "";
  platform::DebugLog("WEBPROCESS %s %s\r\n", memory ? "exceeded the memory limit" : "ended", address);
  self->endedReason_ = memory ? _("The page used too much memory") : _("The page's process ended unexpectedly");
  // At the page's own address, so that Reload (here, F5, REFRESH) loads it again.
  webkit_web_view_load_alternate_html(view, EndedPage(self->endedReason_.c_str(), address).c_str(), address,
                                      address);
}

}  // namespace balvek::webview
