#include "NotifyIcon.h"

#include <libayatana-appindicator/app-indicator.h>
#include <sys/stat.h>

#include <cstdint>
#include <deque>
#include <filesystem>

#include "app/DataFolder.h"
#include "app/MainWindow.h"
#include "platform/DebugLog.h"
#include "platform/I18n.h"
#include "platform/Messages.h"
#include "platform/Window.h"

namespace balvek::app {

namespace {

// The program's icon by its name in the icon theme (the application id).
constexpr const char* kIconName = BALVEK_APP_ID;
constexpr const char* kTooltip = "BALVEK";
constexpr const char* kNotifications = "org.freedesktop.Notifications";
constexpr const char* kWatcher = "org.kde.StatusNotifierWatcher";
constexpr int kNoticeTimeoutMs = 10000;
// Bus questions at start and notices wait no longer than this for an answer.
constexpr int kBusTimeoutMs = 2000;
// Notices asked for while one is on its way wait, this many at most; the
// oldest waiting one goes first, as it would only be replaced unseen.
constexpr std::size_t kMaxWaitingNotices = 16;

// The session bus, when the desktop has one. Without an address and without
// the user's bus socket GLib would try to launch a bus of its own: there is
// none then.
GDBusConnection* SessionBus() {
  const char* address = g_getenv("DBUS_SESSION_BUS_ADDRESS");
  if (!address || !*address) {
    const std::string socket = std::string(g_get_user_runtime_dir()) + "/bus";
    struct stat info {};
    if (stat(socket.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode)) {
      platform::DebugLog("NOTIFYICON no session bus\r\n");
      return nullptr;
    }
  }
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) {
    platform::DebugLog("NOTIFYICON no session bus: %s\r\n", error->message);
    g_error_free(error);
  }
  return bus;
}

GVariant* CallSync(GDBusConnection* bus, const char* name, const char* path, const char* interface,
                   const char* method, GVariant* parameters, const char* replyType) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(bus, name, path, interface, method, parameters,
                                                G_VARIANT_TYPE(replyType), G_DBUS_CALL_FLAGS_NO_AUTO_START,
                                                kBusTimeoutMs, nullptr, &error);
  if (!reply) {
    platform::DebugLog("NOTIFYICON %s failed: %s\r\n", method, error->message);
    g_error_free(error);
  }
  return reply;
}

bool HasOwner(GDBusConnection* bus, const char* name) {
  GVariant* reply = CallSync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                             "NameHasOwner", g_variant_new("(s)", name), "(b)");
  if (!reply) return false;
  gboolean owned = FALSE;
  g_variant_get(reply, "(b)", &owned);
  g_variant_unref(reply);
  if (!owned) platform::DebugLog("NOTIFYICON no owner of %s\r\n", name);
  return owned;
}

// Whether the notification service reads markup in a notice's body.
bool ReadsMarkup(GDBusConnection* bus) {
  GVariant* reply = CallSync(bus, kNotifications, "/org/freedesktop/Notifications", kNotifications,
                             "GetCapabilities", nullptr, "(as)");
  if (!reply) return false;
  GVariantIter* capabilities = nullptr;
  g_variant_get(reply, "(as)", &capabilities);
  bool markup = false;
  const char* capability = nullptr;
  while (g_variant_iter_loop(capabilities, "&s", &capability)) markup = markup || g_str_equal(capability, "body-markup");
  g_variant_iter_free(capabilities);
  g_variant_unref(reply);
  return markup;
}

// A notice's text as it is shown: valid UTF-8, line breaks as "\n", other
// control characters left out.
std::string NoticeText(std::string_view text) {
  gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  std::string out;
  for (const char* p = valid; *p; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    if (c == '\r') {
      out += '\n';
      if (p[1] == '\n') ++p;
    } else if (c == '\n' || c == '\t' || (c >= 0x20 && c != 0x7F)) {
      out += *p;
    }
  }
  g_free(valid);
  return out;
}

// The status bar has one line.
std::string OneLine(std::string text) {
  for (char& c : text)
    if (c == '\n' || c == '\t') c = ' ';
  return text;
}

}  // namespace

std::string ProgramIconFolder() {
  return (std::filesystem::path(ProgramPath()).parent_path().parent_path() / "share" / "icons").string();
}

struct NotifyIcon::State {
  struct Notice {
    std::string text;  // as shown
    std::string title;
  };

  NotifyIconHost host;
  GDBusConnection* bus = nullptr;
  AppIndicator* indicator = nullptr;
  GtkWidget* menu = nullptr;
  GCancellable* pending = g_cancellable_new();
  bool notifications = false;
  bool markup = false;
  std::uint32_t shown = 0;  // the notice a new one replaces
  // One notice at a time is on its way, so that each one replaces the last.
  bool sending = false;
  std::deque<Notice> waiting;

  ~State() {
    g_cancellable_cancel(pending);
    g_object_unref(pending);
    if (indicator) {
      app_indicator_set_status(indicator, APP_INDICATOR_STATUS_PASSIVE);
      g_object_unref(indicator);
    }
    if (menu) g_object_unref(menu);
    if (bus) {
      // The tray hears that the icon is gone before the process ends.
      g_dbus_connection_flush_sync(bus, nullptr, nullptr);
      g_object_unref(bus);
    }
  }

  void AddIcon();
  GtkWidget* MenuItem(const char* text, void (*chosen)(GtkMenuItem*, gpointer));
  void SendNext(const std::shared_ptr<State>& self);
};

namespace {

// The notice on its way to the notification service.
struct Sent {
  std::weak_ptr<NotifyIcon::State> icon;
  std::string text;
};

void NoticeAnswered(GObject* bus, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Sent> sent(static_cast<Sent*>(data));
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
  const std::shared_ptr<NotifyIcon::State> icon = sent->icon.lock();
  if (reply) {
    if (icon) g_variant_get(reply, "(u)", &icon->shown);
    g_variant_unref(reply);
  } else {
    const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    if (!cancelled) platform::DebugLog("NOTIFYICON notice failed: %s\r\n", error->message);
    g_error_free(error);
    if (icon && !cancelled && icon->host.fallback) icon->host.fallback(OneLine(sent->text));
  }
  if (!icon) return;
  icon->sending = false;
  icon->SendNext(icon);
}

void Restore(GtkMenuItem*, gpointer data) {
  auto* window = static_cast<NotifyIcon::State*>(data)->host.window;
  if (!window) return;
  gtk_window_deiconify(window);
  gtk_window_present(window);
}

void Minimize(GtkMenuItem*, gpointer data) {
  if (auto* window = static_cast<NotifyIcon::State*>(data)->host.window) gtk_window_iconify(window);
}

void Maximize(GtkMenuItem*, gpointer data) {
  auto* window = static_cast<NotifyIcon::State*>(data)->host.window;
  if (!window) return;
  gtk_window_deiconify(window);
  gtk_window_maximize(window);
}

void Close(GtkMenuItem*, gpointer data) {
  platform::SendMessage(static_cast<NotifyIcon::State*>(data)->host.owner, platform::WM_COMMAND, ID_CANCEL, 0);
}

}  // namespace

GtkWidget* NotifyIcon::State::MenuItem(const char* text, void (*chosen)(GtkMenuItem*, gpointer)) {
  GtkWidget* item = gtk_menu_item_new_with_label(text);
  g_signal_connect(item, "activate", G_CALLBACK(chosen), this);
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
  return item;
}

// The window's own commands. Tray hosts open this menu on a click; a
// middle click (the item's secondary activation) restores the window at once.
void NotifyIcon::State::AddIcon() {
  menu = gtk_menu_new();
  g_object_ref_sink(menu);
  GtkWidget* restore = MenuItem(_("Restore"), Restore);
  MenuItem(_("Minimize"), Minimize);
  MenuItem(_("Maximize"), Maximize);
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), gtk_separator_menu_item_new());
  MenuItem(_("Close"), Close);
  gtk_widget_show_all(menu);

  indicator = app_indicator_new(kIconName, kIconName, APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
  app_indicator_set_icon_theme_path(indicator, ProgramIconFolder().c_str());
  app_indicator_set_icon_full(indicator, kIconName, kTooltip);
  app_indicator_set_title(indicator, kTooltip);
  app_indicator_set_menu(indicator, GTK_MENU(menu));
  app_indicator_set_secondary_activate_target(indicator, restore);
  app_indicator_set_status(indicator, APP_INDICATOR_STATUS_ACTIVE);
}

NotifyIcon::NotifyIcon(NotifyIconHost host) : state_(std::make_shared<State>()) {
  state_->host = std::move(host);
  state_->bus = SessionBus();
  if (!state_->bus) return;
  if (HasOwner(state_->bus, kWatcher)) state_->AddIcon();
  state_->notifications = HasOwner(state_->bus, kNotifications);
  if (state_->notifications) state_->markup = ReadsMarkup(state_->bus);
}

NotifyIcon::~NotifyIcon() = default;

void NotifyIcon::State::SendNext(const std::shared_ptr<State>& self) {
  if (sending || waiting.empty()) return;
  Notice notice = std::move(waiting.front());
  waiting.pop_front();
  gchar* shownBody = markup ? g_markup_escape_text(notice.text.c_str(), -1) : g_strdup(notice.text.c_str());
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&hints, "{sv}", "urgency", g_variant_new_byte(1));
  g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(kIconName));
  GVariant* parameters = g_variant_new("(susssas@a{sv}i)", kTooltip, shown, "dialog-information",
                                       notice.title.c_str(), shownBody, nullptr, g_variant_builder_end(&hints),
                                       kNoticeTimeoutMs);
  g_free(shownBody);
  sending = true;
  g_dbus_connection_call(bus, kNotifications, "/org/freedesktop/Notifications", kNotifications, "Notify",
                         parameters, G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, kBusTimeoutMs, pending,
                         NoticeAnswered, new Sent{self, std::move(notice.text)});
}

void NotifyIcon::ShowBalloon(std::string_view text, std::string_view title) {
  std::string body = NoticeText(text);
  if (!state_->notifications) {
    if (state_->host.fallback) state_->host.fallback(OneLine(body));
    return;
  }
  if (state_->waiting.size() == kMaxWaitingNotices) state_->waiting.pop_front();
  state_->waiting.push_back({std::move(body), NoticeText(title)});
  state_->SendNext(state_);
}

}  // namespace balvek::app
