#include "app/Toolbar.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "app/MainWindow.h"
#include "platform/DebugLog.h"
#include "platform/I18n.h"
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
constexpr int kImageSize = 16, kStripImages = 6;
constexpr int kToolbarHeight = 22;

// `name` is what assistive technology reads for a button without a label;
// `description` says what the button does (for the drop-down's arrow: what
// its menu is about).
struct Item {
  std::uint16_t command = 0;  // 0: a separator
  const char* tooltip = nullptr;
  Image image = kHouse;
  const char* label = nullptr;
  bool dropDown = false;
  const char* name = nullptr;
  const char* description = nullptr;
};

constexpr Item kBack{ID_BACK, "BACK", kArrowLeft, nullptr, false, N_("Back"), N_("Go back one page")};
constexpr Item kNext{ID_NEXT, "NEXT", kArrowRight, nullptr, false, N_("Forward"), N_("Go forward one page")};
constexpr Item kRefresh{ID_REFRESH, "REFRESH", kReload, nullptr, false, N_("Reload"), N_("Reload the page")};
constexpr Item kGame{ID_GAME, "GAME", kHouse, "対戦", true, N_("Game page menu"), N_("Open the game page")};
constexpr Item kHome{ID_HOME, "HOME", kHouse, "解析", true, N_("Analysis page menu"), N_("Open the analysis page")};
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
  GdkPixbuf* strip = nullptr;  // at `scale` device pixels a pixel
  int scale = 0;
  ~Toolbar() {
    if (strip) g_object_unref(strip);
  }
};

struct MenuChoice {
  Toolbar* toolbar;
  std::uint16_t button;
  std::uint16_t item;
};

// The strip drawn from its SVG at the window's scale, so that the images
// stay sharp on a screen with two device pixels to a pixel.
GdkPixbuf* LoadStrip(int scale) {
  // Registered once per process, with the first toolbar.
  static const bool registered = (balvek_resources_register_resource(), true);
  (void)registered;
  GError* error = nullptr;
  GdkPixbuf* strip = gdk_pixbuf_new_from_resource_at_scale(
      "/net/example/balvek/toolbar.svg", kStripImages * kImageSize * scale, kImageSize * scale, FALSE, &error);
  if (!strip) {
    platform::DebugLog("TOOLBAR no images: %s\r\n", error->message);
    g_error_free(error);
  }
  return strip;
}

GtkWidget* ImageOf(const Toolbar& toolbar, Image image) {
  if (!toolbar.strip) return nullptr;
  const int size = kImageSize * toolbar.scale;
  GdkPixbuf* part = gdk_pixbuf_new_subpixbuf(toolbar.strip, image * size, 0, size, size);
  cairo_surface_t* surface = gdk_cairo_surface_create_from_pixbuf(part, toolbar.scale, nullptr);
  GtkWidget* widget = gtk_image_new_from_surface(surface);
  cairo_surface_destroy(surface);
  g_object_unref(part);
  gtk_widget_show(widget);
  return widget;
}

// The images again for the scale the toolbar is shown at now.
void DrawImages(GtkWidget* widget, Toolbar* toolbar) {
  const int scale = gtk_widget_get_scale_factor(widget);
  if (scale == toolbar->scale) return;
  if (toolbar->strip) g_object_unref(toolbar->strip);
  toolbar->scale = scale;
  toolbar->strip = LoadStrip(scale);
  const int count = gtk_toolbar_get_n_items(GTK_TOOLBAR(widget));
  for (int i = 0; i < count; ++i) {
    GtkToolItem* item = gtk_toolbar_get_nth_item(GTK_TOOLBAR(widget), i);
    if (!GTK_IS_TOOL_BUTTON(item)) continue;
    const auto image = static_cast<Image>(GPOINTER_TO_INT(g_object_get_data(G_OBJECT(item), "image")));
    gtk_tool_button_set_icon_widget(GTK_TOOL_BUTTON(item), ImageOf(*toolbar, image));
  }
}

// The two buttons of a drop-down item: its main part and its arrow.
struct DropDownParts {
  GtkWidget* main;
  GtkWidget* arrow;
};

DropDownParts PartsOf(GtkMenuToolButton* button) {
  GList* parts = gtk_container_get_children(GTK_CONTAINER(gtk_bin_get_child(GTK_BIN(button))));
  const DropDownParts result{GTK_WIDGET(parts->data), GTK_WIDGET(g_list_last(parts)->data)};
  g_list_free(parts);
  return result;
}

void Describe(GtkWidget* widget, const char* name, const char* description) {
  AtkObject* accessible = gtk_widget_get_accessible(widget);
  if (name) atk_object_set_name(accessible, name);
  atk_object_set_description(accessible, description);
}

// The buttons a player reaches with Tab, in order: each button, and the
// arrow part after its drop-down button.
std::vector<GtkWidget*> FocusChain(GtkToolbar* toolbar) {
  std::vector<GtkWidget*> chain;
  const int count = gtk_toolbar_get_n_items(toolbar);
  for (int i = 0; i < count; ++i) {
    GtkToolItem* item = gtk_toolbar_get_nth_item(toolbar, i);
    if (GTK_IS_MENU_TOOL_BUTTON(item)) {
      const DropDownParts parts = PartsOf(GTK_MENU_TOOL_BUTTON(item));
      chain.insert(chain.end(), {parts.main, parts.arrow});
    } else if (GTK_IS_TOOL_BUTTON(item)) {
      chain.push_back(gtk_bin_get_child(GTK_BIN(item)));
    }
  }
  return chain;
}

// GTK's toolbar takes Tab once and then leaves; here Tab and Shift+Tab go
// from button to button, and leave the toolbar after the last.
gboolean MoveFocus(GtkWidget* widget, GtkDirectionType direction, gpointer) {
  if (direction != GTK_DIR_TAB_FORWARD && direction != GTK_DIR_TAB_BACKWARD) return FALSE;
  const std::vector<GtkWidget*> chain = FocusChain(GTK_TOOLBAR(widget));
  const auto focused = std::find_if(chain.begin(), chain.end(), gtk_widget_has_focus);
  std::ptrdiff_t next;
  if (focused == chain.end())
    next = direction == GTK_DIR_TAB_FORWARD ? 0 : static_cast<std::ptrdiff_t>(chain.size()) - 1;
  else
    next = (focused - chain.begin()) + (direction == GTK_DIR_TAB_FORWARD ? 1 : -1);
  if (next < 0 || next >= static_cast<std::ptrdiff_t>(chain.size())) return FALSE;
  gtk_widget_grab_focus(chain[next]);
  return TRUE;
}

// Down or Alt+Down on GAME or HOME opens its menu, as on the arrow part.
gboolean OpenMenuByKey(GtkWidget*, GdkEventKey* event, GtkWidget* arrow) {
  const guint modifiers = event->state & gtk_accelerator_get_default_mod_mask();
  if ((event->keyval != GDK_KEY_Down && event->keyval != GDK_KEY_KP_Down) || (modifiers & ~GDK_MOD1_MASK)) return FALSE;
  gtk_widget_grab_focus(arrow);
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(arrow), TRUE);
  return TRUE;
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
  if (button == ID_HOME) {
    AddMenuItem(menu, _("Open the statistics page"), {toolbar, button, ID_OPEN_STATS_PAGE});
    AddMenuItem(menu, _("Open the game list"), {toolbar, button, ID_OPEN_GAMES_PAGE});
    AddMenuItem(menu, _("Open the hand calculator"), {toolbar, button, ID_OPEN_HAND_PAGE});
  }
  gtk_widget_show_all(menu);
  return menu;
}

// GTK opens the menu under the arrow part; it belongs under the whole
// button, at its bottom-left corner.
void AlignMenuWithButton(GtkMenuToolButton* button, gpointer) {
  int x = 0, y = 0;
  gtk_widget_translate_coordinates(PartsOf(button).arrow, GTK_WIDGET(button), 0, 0, &x, &y);
  g_object_set(gtk_menu_tool_button_get_menu(button), "rect-anchor-dx", -x, nullptr);
}

GtkToolItem* MakeItem(Toolbar* toolbar, const Item& item) {
  if (!item.command) {
    GtkToolItem* separator = gtk_separator_tool_item_new();
    gtk_widget_set_sensitive(GTK_WIDGET(separator), FALSE);
    return separator;
  }
  GtkToolItem* button;
  if (item.dropDown) {
    button = gtk_menu_tool_button_new(nullptr, item.label);
    gtk_menu_tool_button_set_menu(GTK_MENU_TOOL_BUTTON(button), HomeMenu(toolbar, item.command));
    g_signal_connect(button, "show-menu", G_CALLBACK(AlignMenuWithButton), nullptr);
    gtk_menu_tool_button_set_arrow_tooltip_text(GTK_MENU_TOOL_BUTTON(button), item.tooltip);
    // Labels stand beside the images only on items marked important.
    gtk_tool_item_set_is_important(button, TRUE);
    // The main part is read by its label; the arrow part by the name of its menu.
    const DropDownParts parts = PartsOf(GTK_MENU_TOOL_BUTTON(button));
    Describe(parts.main, nullptr, _(item.description));
    Describe(parts.arrow, _(item.name), _(item.description));
    g_signal_connect(parts.main, "key-press-event", G_CALLBACK(OpenMenuByKey), parts.arrow);
  } else {
    button = gtk_tool_button_new(nullptr, nullptr);
    Describe(gtk_bin_get_child(GTK_BIN(button)), _(item.name), _(item.description));
  }
  g_object_set_data(G_OBJECT(button), "image", GINT_TO_POINTER(item.image));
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
  } else if (item == ID_OPEN_STANDARD_PAGE ||
             (!game && (item == ID_OPEN_STATS_PAGE || item == ID_OPEN_GAMES_PAGE || item == ID_OPEN_HAND_PAGE))) {
    const std::string address = item == ID_OPEN_STATS_PAGE ? webview::kStatsPageAddress
                                : item == ID_OPEN_GAMES_PAGE ? webview::kGamesPageAddress
                                : item == ID_OPEN_HAND_PAGE  ? webview::kHandPageAddress
                                : game                       ? platform::GamePageAddress()
                                                             : platform::ScriptPageAddress();
    platform::SendMessage(host.webView, platform::WM_SETTEXT, 0, reinterpret_cast<platform::LPARAM>(address.c_str()));
  }
}

GtkWidget* CreateToolbar(bool gameClientMode, ToolbarHost host) {
  auto* toolbar = new Toolbar{std::move(host)};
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
  DrawImages(widget, toolbar);
  g_signal_connect(widget, "notify::scale-factor", G_CALLBACK(+[](GtkWidget* w, GParamSpec*, Toolbar* t) {
                     DrawImages(w, t);
                   }), toolbar);
  g_signal_connect(widget, "focus", G_CALLBACK(MoveFocus), nullptr);
  atk_object_set_name(gtk_widget_get_accessible(widget), _("Navigation"));
  gtk_widget_show_all(widget);
  ApplyStyle(widget);
  gtk_widget_set_size_request(widget, -1, kToolbarHeight);
  gtk_widget_set_valign(widget, GTK_ALIGN_START);
  return widget;
}

}  // namespace balvek::app
