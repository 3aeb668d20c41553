#include "app/GtkMainWindow.h"

#include "platform/I18n.h"
#include "platform/Messages.h"
#include "platform/Settings.h"
#include "webview/AppPages.h"

namespace balvek::app {
namespace {

constexpr int kSeparatorHeight = 2, kAddressHeight = 20;

// The address box and the status bar keep a compact font and no inner
// padding, so the strip is 22 pixels high and the status bar 20.
constexpr const char* kStyle =
    "#balvek-address { min-height: 0; padding-top: 0; padding-bottom: 0; font-size: 12px; }\n"
    "#balvek-status label { font-size: 12px; }\n";

void ApplyStyle() {
  static bool applied = false;
  if (applied) return;
  applied = true;
  GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(css, kStyle, -1, nullptr);
  gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);
}

// A sunken line: dark above, light below.
gboolean DrawSeparator(GtkWidget* widget, cairo_t* cr, gpointer) {
  const int width = gtk_widget_get_allocated_width(widget);
  cairo_set_source_rgb(cr, 0.627, 0.627, 0.627);
  cairo_rectangle(cr, 0, 0, width, 1);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_rectangle(cr, 0, 1, width, 1);
  cairo_fill(cr);
  return TRUE;
}

// One line, ellipsis at the end, inset by 3 pixels; as wide as its place,
// never wider because of its text.
GtkLabel* StatusPart() {
  GtkWidget* label = gtk_label_new("");
  gtk_label_set_single_line_mode(GTK_LABEL(label), TRUE);
  gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_END);
  gtk_label_set_max_width_chars(GTK_LABEL(label), 1);
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  gtk_widget_set_margin_start(label, kStatusInset);
  gtk_widget_set_margin_end(label, kStatusInset);
  return GTK_LABEL(label);
}

void Describe(GtkWidget* widget, const char* name, AtkRole role) {
  AtkObject* accessible = gtk_widget_get_accessible(widget);
  atk_object_set_name(accessible, name);
  atk_object_set_role(accessible, role);
}

// GTK labels take UTF-8 only; a broken sequence shows as U+FFFD.
std::string ValidText(std::string_view text) {
  gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  std::string result(valid);
  g_free(valid);
  return result;
}

}  // namespace

StatusBar MakeStatusBar() {
  ApplyStyle();
  StatusBar status{gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0), StatusPart(), StatusPart()};
  gtk_widget_set_name(status.bar, "balvek-status");
  gtk_widget_set_size_request(status.bar, -1, kStatusBarHeight);
  gtk_widget_set_size_request(GTK_WIDGET(status.left), kStatusLeftWidth - 2 * kStatusInset, -1);
  gtk_widget_set_hexpand(GTK_WIDGET(status.right), TRUE);
  gtk_box_pack_start(GTK_BOX(status.bar), GTK_WIDGET(status.left), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(status.bar), GTK_WIDGET(status.right), TRUE, TRUE, 0);
  Describe(GTK_WIDGET(status.left), _("Status"), ATK_ROLE_STATUSBAR);
  Describe(GTK_WIDGET(status.right), _("Page status"), ATK_ROLE_STATUSBAR);
  return status;
}

GtkMainWindow::GtkMainWindow(WebKitWebContext* context)
    : window_(gtk_window_new(GTK_WINDOW_TOPLEVEL)),
      toolbarSlot_(gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0)),
      address_(GTK_ENTRY(gtk_entry_new())),
      status_(MakeStatusBar()),
      strip_(gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0)),
      separator_(gtk_drawing_area_new()),
      switchboard_(*this),
      webView_(context, switchboard_.handle()),
      findBar_(webView_.view()),
      zoom_(webView_.view(), ZoomLevels(platform::SettingsFile(kZoomFile))) {
  switchboard_.SetWebView(webView_.handle());
  gtk_window_set_title(window(), "BALVEK");
  gtk_window_set_default_size(window(), kWebViewWidth, kWebViewHeight + kAboveWebView + kStatusBarHeight);
  GdkGeometry minimum{};
  minimum.min_width = minimum.min_height = kMinimumSize;
  gtk_window_set_geometry_hints(window(), nullptr, &minimum, GDK_HINT_MIN_SIZE);

  GtkWidget* strip = strip_;
  gtk_widget_set_size_request(strip, -1, kStripHeight);
  gtk_box_pack_start(GTK_BOX(strip), toolbarSlot_, FALSE, FALSE, 0);
  GtkWidget* address = GTK_WIDGET(address_);
  gtk_widget_set_name(address, "balvek-address");
  // GTK's role of an entry stays: editable text.
  atk_object_set_name(gtk_widget_get_accessible(address), _("Address"));
  gtk_widget_set_size_request(address, -1, kAddressHeight);
  // It takes what the toolbar leaves, down to the window's smallest width.
  gtk_entry_set_width_chars(address_, 1);
  gtk_widget_set_valign(address, GTK_ALIGN_CENTER);
  gtk_box_pack_start(GTK_BOX(strip), address, TRUE, TRUE, 0);

  GtkWidget* separator = separator_;
  gtk_widget_set_size_request(separator, -1, kSeparatorHeight);
  gtk_widget_set_margin_top(separator, 1);
  gtk_widget_set_margin_bottom(separator, kAboveWebView - kStripHeight - 1 - kSeparatorHeight);
  g_signal_connect(separator, "draw", G_CALLBACK(DrawSeparator), nullptr);

  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_pack_start(GTK_BOX(column), strip, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(column), separator, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(column), findBar_.widget(), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(column), webView_.widget(), TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(column), status_.bar, FALSE, FALSE, 0);
  gtk_container_add(GTK_CONTAINER(window_), column);
  gtk_widget_show_all(column);
  // The keyboard belongs to the page until the user clicks elsewhere.
  gtk_window_set_focus(window(), webView_.widget());

  g_signal_connect(address_, "activate", G_CALLBACK(OnActivate), this);
  g_signal_connect(window_, "configure-event", G_CALLBACK(OnConfigure), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(OnDestroy), this);
  // Ahead of the widget with the focus: the browser's keys first.
  g_signal_connect(window_, "key-press-event", G_CALLBACK(OnKey), this);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(OnWindowState), this);
  g_signal_connect(webView_.view(), "enter-fullscreen", G_CALLBACK(OnEnterFullScreen), this);
  g_signal_connect(webView_.view(), "leave-fullscreen", G_CALLBACK(OnLeaveFullScreen), this);
}

GtkMainWindow::~GtkMainWindow() {
  g_signal_handlers_disconnect_by_data(webView_.view(), this);
  if (!window_) return;
  g_signal_handlers_disconnect_by_data(window_, this);
  gtk_widget_destroy(window_);
}

void GtkMainWindow::Start(bool gameClient) {
  // The analyzer alone opens the client's own statistics page until a HOME page is set.
  if (!gameClient && platform::Settings().Get("STATUS", "SCRIPT_HOME", "").empty()) {
    platform::SendMessage(webView_.handle(), platform::WM_SETTEXT, 0,
                          reinterpret_cast<platform::LPARAM>(webview::kStatsPageAddress));
    return;
  }
  platform::SendMessage(handle(), platform::WM_COMMAND, gameClient ? ID_GAME : ID_HOME, 0);
  if (gameClient) platform::PostMessage(handle(), platform::WM_COMMAND, ID_CHECK_LOG_FOLDER, 0);
}

void GtkMainWindow::Show() { gtk_widget_show(window_); }

void GtkMainWindow::SetToolbar(GtkWidget* toolbar) {
  GList* old = gtk_container_get_children(GTK_CONTAINER(toolbarSlot_));
  for (GList* child = old; child; child = child->next) gtk_widget_destroy(GTK_WIDGET(child->data));
  g_list_free(old);
  gtk_box_pack_start(GTK_BOX(toolbarSlot_), toolbar, FALSE, FALSE, 0);
  gtk_widget_show(toolbar);
}

void GtkMainWindow::ShowStatus(std::string_view text) {
  if (window_) gtk_label_set_text(status_.left, ValidText(text).c_str());
}

void GtkMainWindow::ShowPageStatus(std::string_view text) {
  if (window_) gtk_label_set_text(status_.right, ValidText(text).c_str());
}

std::string GtkMainWindow::Address() const { return window_ ? gtk_entry_get_text(address_) : ""; }

// The web view's own address: it follows the page's history changes too.
std::string GtkMainWindow::DocumentAddress() const {
  const char* uri = webkit_web_view_get_uri(webView_.view());
  return uri ? uri : "";
}

void GtkMainWindow::SetAddress(std::string_view address) {
  shownAddress_ = ValidText(address);
  if (window_) gtk_entry_set_text(address_, shownAddress_.c_str());
}

void GtkMainWindow::SetTitle(std::string_view title) {
  if (window_) gtk_window_set_title(window(), ValidText(title).c_str());
}

void GtkMainWindow::Close() {
  if (window_) gtk_widget_destroy(window_);
}

void GtkMainWindow::ShowBalloon(std::string_view text, std::string_view title) {
  if (notices_) notices_(text, title);
}

bool GtkMainWindow::HandleBrowserKey(BrowserKey key) {
  switch (key) {
    case BrowserKey::kNone:
      return false;
    case BrowserKey::kReload:
      platform::SendMessage(handle(), platform::WM_COMMAND, ID_REFRESH, 0);
      break;
    case BrowserKey::kReloadBypassCache:
      webView_.ReloadBypassingCache();
      break;
    case BrowserKey::kBack:
      platform::SendMessage(handle(), platform::WM_COMMAND, ID_BACK, 0);
      break;
    case BrowserKey::kForward:
      platform::SendMessage(handle(), platform::WM_COMMAND, ID_NEXT, 0);
      break;
    case BrowserKey::kFocusAddress:
      // The address box is hidden in full screen.
      if (pageFullScreen_) webView_.LeaveFullScreen();
      if (fullScreen_) gtk_window_unfullscreen(window());
      gtk_widget_grab_focus(GTK_WIDGET(address_));
      gtk_editable_select_region(GTK_EDITABLE(address_), 0, -1);
      break;
    case BrowserKey::kEscape:
      return Escape();
    case BrowserKey::kFind:
      findBar_.Open();
      break;
    case BrowserKey::kFindNext:
      findBar_.Next();
      break;
    case BrowserKey::kFindPrevious:
      findBar_.Previous();
      break;
    case BrowserKey::kZoomIn:
      zoom_.Step(1);
      break;
    case BrowserKey::kZoomOut:
      zoom_.Step(-1);
      break;
    case BrowserKey::kZoomReset:
      zoom_.Reset();
      break;
    case BrowserKey::kPrint:
      Print();
      break;
    case BrowserKey::kFullScreen:
      ToggleFullScreen();
      break;
  }
  return true;
}

// Escape closes the find bar, leaves the page's full screen, puts back the
// shown address in the address box, or stops a load; else it is the page's.
bool GtkMainWindow::Escape() {
  GtkWidget* focus = gtk_window_get_focus(window());
  if (findBar_.IsOpen() && focus && gtk_widget_is_ancestor(focus, findBar_.widget())) {
    findBar_.Close();
  } else if (pageFullScreen_) {
    webView_.LeaveFullScreen();
  } else if (focus == GTK_WIDGET(address_)) {
    gtk_entry_set_text(address_, shownAddress_.c_str());
    gtk_editable_select_region(GTK_EDITABLE(address_), 0, -1);
  } else if (webkit_web_view_is_loading(webView_.view())) {
    webkit_web_view_stop_loading(webView_.view());
  } else {
    return false;
  }
  return true;
}

void GtkMainWindow::Print() {
  WebKitPrintOperation* operation = webkit_print_operation_new(webView_.view());
  if (webkit_print_operation_run_dialog(operation, window()) == WEBKIT_PRINT_OPERATION_RESPONSE_CANCEL) {
    g_object_unref(operation);
    return;
  }
  // Printing goes on after the dialog; the operation ends with it.
  g_signal_connect(operation, "finished", G_CALLBACK(+[](WebKitPrintOperation* done, gpointer) {
                     g_object_unref(done);
                   }), nullptr);
}

void GtkMainWindow::ToggleFullScreen() {
  if (pageFullScreen_)
    webView_.LeaveFullScreen();
  else if (fullScreen_)
    gtk_window_unfullscreen(window());
  else
    gtk_window_fullscreen(window());
}

gboolean GtkMainWindow::OnKey(GtkWidget*, GdkEventKey* event, GtkMainWindow* self) {
  // A Tab that leaves the page has moved the focus out of it already when
  // WebKit hands the same press back to the window; moving on again would
  // skip a widget.
  if (event->keyval == GDK_KEY_Tab || event->keyval == GDK_KEY_ISO_Left_Tab || event->keyval == GDK_KEY_KP_Tab) {
    if (gtk_window_get_focus(self->window()) == self->webView_.widget()) {
      self->pageTabTime_ = event->time;
    } else if (event->time && event->time == self->pageTabTime_) {
      return TRUE;
    }
  }
  return self->HandleBrowserKey(BrowserKeyOf(event->keyval, event->state));
}

// In full screen the page has the whole window.
gboolean GtkMainWindow::OnWindowState(GtkWidget*, GdkEventWindowState* event, GtkMainWindow* self) {
  if (!(event->changed_mask & GDK_WINDOW_STATE_FULLSCREEN)) return FALSE;
  self->fullScreen_ = event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN;
  for (GtkWidget* part : {self->strip_, self->separator_, self->status_.bar})
    gtk_widget_set_visible(part, !self->fullScreen_);
  if (self->fullScreen_ && gtk_widget_is_ancestor(gtk_window_get_focus(self->window()), self->strip_))
    gtk_widget_grab_focus(self->webView_.widget());
  return FALSE;
}

// The web view's own handlers make the window full screen and back.
gboolean GtkMainWindow::OnEnterFullScreen(WebKitWebView*, GtkMainWindow* self) {
  self->pageFullScreen_ = true;
  self->fullScreenBefore_ = self->fullScreen_;
  return FALSE;
}

// A window that was full screen before the page asked stays so.
gboolean GtkMainWindow::OnLeaveFullScreen(WebKitWebView*, GtkMainWindow* self) {
  self->pageFullScreen_ = false;
  return self->fullScreenBefore_;
}

void GtkMainWindow::OnActivate(GtkEntry*, GtkMainWindow* self) {
  platform::SendMessage(self->handle(), platform::WM_COMMAND, ID_OK, 0);
}

// A new size drops the left part's text until the next "STATUS"; the page's
// status text stays.
gboolean GtkMainWindow::OnConfigure(GtkWidget*, GdkEventConfigure* event, GtkMainWindow* self) {
  const bool resized = self->width_ && (event->width != self->width_ || event->height != self->height_);
  self->width_ = event->width;
  self->height_ = event->height;
  if (resized) gtk_label_set_text(self->status_.left, "");
  return FALSE;
}

void GtkMainWindow::OnDestroy(GtkWidget*, GtkMainWindow* self) {
  self->window_ = nullptr;
  platform::PostQuitMessage(0);
}

}  // namespace balvek::app
