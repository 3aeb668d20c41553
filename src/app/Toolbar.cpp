#include "app/Toolbar.h"

#include <glib/gi18n-lib.h>

#include <array>
#include <cstdint>

#include "app/MainWindow.h"
#include "platform/DebugLog.h"
#include "platform/Messages.h"
#include "platform/ServiceHost.h"
#include "platform/Settings.h"
#include "platform/Window.h"
#include "webview/AppPages.h"

// The client's built-in images (glib-compile-resources).
extern "C" void balvek_resources_register_resource(void);

namespace balvek::app {

namespace {

// The image strip: 16 x 16 images side by side.
enum Image { kHouse = 0, kArrowLeft = 1, kArrowRight = 2, kReload = 3 };
constexpr int kImageSize = 16;
constexpr int kToolbarHeight = 22;

struct Item {
  std::uint16_t command = 0;  // 0: a separator
  const char* tooltip = nullptr;
  Image image = kHouse;
  const char* label = nullptr;
  bool dropDown = false;
};

constexpr Item kBack{ID_BACK, "BACK", kArrowLeft};
constexpr Item kNext{ID_NEXT, "NEXT", kArrowRight};
constexpr Item kRefresh{ID_REFRESH, "REFRESH", kReload};
constexpr Item kGame{ID_GAME, "GAME", kHouse, "対戦", true};
constexpr Item kHome{ID_HOME, "HOME", kHouse, "解析", true};
constexpr Item kSeparator{};

constexpr std::array kGameClientItems{kBack, kNext, kRefresh, kSeparator, kGame, kSeparator, kHome, kSeparator};
constexpr std::array kAnalyzerItems{kBack, kNext, kRefresh, kSeparator, kHome, kSeparator};

// Compact buttons on the window's own background, so that the bar is 22
// pixels high like the address box beside it.
constexpr const char* kStyle =
    "#balvek-toolbar { padding: 0; background: none; border: none; }"
    "#balvek-toolbar button { padding: 0 3px; min-height: 16px; min-width: 0; margin: 0; }"
    "#balvek-toolbar button.toggle { padding: 0 1px; }"
    "#balvek-toolbar separator { margin: 2px 3px; }";

struct Toolbar {
  ToolbarHost host;
  GdkPixbuf* strip = nullptr;
  ~Toolbar() {
    if (strip) g_object_unref(strip);
  }
};

struct MenuChoice {
  Toolbar* toolbar;
  std::uint16_t button;
  std::uint16_t item;
};

GdkPixbuf* LoadStrip() {
  // Registered once per process, with the first toolbar.
  static const bool registered = (balvek_resources_register_resource(), true);
  (void)registered;
  GError* error = nullptr;
  GdkPixbuf* strip = gdk_pixbuf_new_from_resource("/net/example/balvek/toolbar.png", &error);
  if (!strip) {
    platform::DebugLog("TOOLBAR no images: %s\r\n", error->message);
    g_error_free(error);
  }
  return strip;
}

GtkWidget* ImageOf(const Toolbar& toolbar, Image image) {
  if (!toolbar.strip) return nullptr;
  GdkPixbuf* part = gdk_pixbuf_new_subpixbuf(toolbar.strip, image * kImageSize, 0, kImageSize, kImageSize);
  GtkWidget* widget = gtk_image_new_from_pixbuf(part);
  g_object_unref(part);
  return widget;
}

void SendCommand(GtkToolButton* button, gpointer data) {
  const auto* toolbar = static_cast<const Toolbar*>(data);
  const auto command = static_cast<std::uint16_t>(
      GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(button), "command")));
  platform::SendMessage(toolbar->host.owner, platform::WM_COMMAND, command, 0);
}

void MenuItemChosen(GtkMenuItem*, gpointer data) {
  const auto* choice = static_cast<const MenuChoice*>(data);
  ChooseFromHomeMenu(choice->button, choice->item, choice->toolbar->host);
}

void AddMenuItem(GtkWidget* menu, const char* text, MenuChoice choice) {
  GtkWidget* item = gtk_menu_item_new_with_label(text);
  g_signal_connect_data(item, "activate", G_CALLBACK(MenuItemChosen), new MenuChoice(choice),
                        [](gpointer data, GClosure*) { delete static_cast<MenuChoice*>(data); },
                        GConnectFlags{});
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
}

GtkWidget* HomeMenu(Toolbar* toolbar, std::uint16_t button) {
  GtkWidget* menu = gtk_menu_new();
  AddMenuItem(menu, "現在のページをHOMEに使用する", {toolbar, button, ID_USE_AS_HOME});
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), gtk_separator_menu_item_new());
  AddMenuItem(menu, "標準のページを開く", {toolbar, button, ID_OPEN_STANDARD_PAGE});
  if (button == ID_HOME) AddMenuItem(menu, _("Open the statistics page"), {toolbar, button, ID_OPEN_STATS_PAGE});
  gtk_widget_show_all(menu);
  return menu;
}

// GTK opens the menu under the arrow part; it belongs under the whole
// button, at its bottom-left corner.
void AlignMenuWithButton(GtkMenuToolButton* button, gpointer) {
  GList* parts = gtk_container_get_children(GTK_CONTAINER(gtk_bin_get_child(GTK_BIN(button))));
  int x = 0, y = 0;
  gtk_widget_translate_coordinates(GTK_WIDGET(g_list_last(parts)->data), GTK_WIDGET(button), 0, 0, &x, &y);
  g_list_free(parts);
  g_object_set(gtk_menu_tool_button_get_menu(button), "rect-anchor-dx", -x, nullptr);
}

GtkToolItem* MakeItem(Toolbar* toolbar, const Item& item) {
  if (!item.command) {
    GtkToolItem* separator = gtk_separator_tool_item_new();
    gtk_widget_set_sensitive(GTK_WIDGET(separator), FALSE);
    return separator;
  }
  GtkWidget* image = ImageOf(*toolbar, item.image);
  GtkToolItem* button;
  if (item.dropDown) {
    button = gtk_menu_tool_button_new(image, item.label);
    gtk_menu_tool_button_set_menu(GTK_MENU_TOOL_BUTTON(button), HomeMenu(toolbar, item.command));
    g_signal_connect(button, "show-menu", G_CALLBACK(AlignMenuWithButton), nullptr);
    gtk_menu_tool_button_set_arrow_tooltip_text(GTK_MENU_TOOL_BUTTON(button), item.tooltip);
    // Labels stand beside the images only on items marked important.
    gtk_tool_item_set_is_important(button, TRUE);
  } else {
    button = gtk_tool_button_new(image, nullptr);
  }
  gtk_widget_set_name(GTK_WIDGET(button), item.tooltip);
  gtk_tool_item_set_tooltip_text(button, item.tooltip);
  g_object_set_data(G_OBJECT(button), "command", GUINT_TO_POINTER(item.command));
  g_signal_connect(button, "clicked", G_CALLBACK(SendCommand), toolbar);
  return button;
}

// Once per screen: the rules name the toolbar's widget, so nothing else changes.
void ApplyStyle(GtkWidget* widget) {
  GdkScreen* screen = gtk_widget_get_screen(widget);
  if (!screen || g_object_get_data(G_OBJECT(screen), "balvek-toolbar-style")) return;
  GtkCssProvider* provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, kStyle, -1, nullptr);
  gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(provider),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_set_data_full(G_OBJECT(screen), "balvek-toolbar-style", provider, g_object_unref);
}

}  // namespace

void ChooseFromHomeMenu(std::uint16_t button, std::uint16_t item, const ToolbarHost& host) {
  const bool game = button == ID_GAME;
  if (!game && button != ID_HOME) return;
  if (item == ID_USE_AS_HOME) {
    // The text as shown, also when it was typed and not yet visited.
    const std::string address = host.address ? host.address() : std::string();
    if (game)
      platform::StoreGameHome(address);
    else
      platform::StoreScriptHome(address);
  } else if (item == ID_OPEN_STANDARD_PAGE || (item == ID_OPEN_STATS_PAGE && !game)) {
    const std::string address = item == ID_OPEN_STATS_PAGE ? webview::kStatsPageAddress
                                : game                      ? platform::GamePageAddress()
                                                            : platform::ScriptPageAddress();
    platform::SendMessage(host.webView, platform::WM_SETTEXT, 0, reinterpret_cast<platform::LPARAM>(address.c_str()));
  }
}

GtkWidget* CreateToolbar(bool gameClientMode, ToolbarHost host) {
  auto* toolbar = new Toolbar{std::move(host)};
  toolbar->strip = LoadStrip();
  GtkWidget* widget = gtk_toolbar_new();
  gtk_widget_set_name(widget, "balvek-toolbar");
  g_object_set_data_full(G_OBJECT(widget), "balvek-toolbar", toolbar,
                         [](gpointer data) { delete static_cast<Toolbar*>(data); });
  gtk_toolbar_set_style(GTK_TOOLBAR(widget), GTK_TOOLBAR_BOTH_HORIZ);
  // Every button stays visible: the bar is as wide as its items.
  gtk_toolbar_set_show_arrow(GTK_TOOLBAR(widget), FALSE);
  auto add = [&](const auto& items) {
    for (const Item& item : items) gtk_toolbar_insert(GTK_TOOLBAR(widget), MakeItem(toolbar, item), -1);
  };
  if (gameClientMode)
    add(kGameClientItems);
  else
    add(kAnalyzerItems);
  gtk_widget_show_all(widget);
  ApplyStyle(widget);
  gtk_widget_set_size_request(widget, -1, kToolbarHeight);
  gtk_widget_set_valign(widget, GTK_ALIGN_START);
  return widget;
}

}  // namespace balvek::app
