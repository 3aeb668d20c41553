// balvek: the desktop client, the main window around the service's pages.
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

#include "app/DataFolder.h"
#include "app/Downloads.h"
#include "app/GtkDialogs.h"
#include "app/GtkInput.h"
#include "app/GtkMainWindow.h"
#include "app/Toolbar.h"
#include "NotifyIcon.h"
#include "platform/CommandLine.h"
#include "platform/Folders.h"
#include "platform/Translate.h"
#include "platform/Window.h"
#include "webview/AppPages.h"
#include "webview/PageBridge.h"

namespace {

const balvek::platform::CommandLine kCommandLine(
    "balvek",
    "usage: balvek [GTK OPTIONS]\n"
    "  Opens the main window on the GAME page (STATUS/GAME_HOME of config.ini); a copy\n"
    "  named logana started in the data folder opens the HOME page and is the analyzer alone.\n"
    "  The data folder is $XDG_DATA_HOME/D-ORB/balvek/app; BALVEK_SERVICE_HOST names the\n"
    "  service's web host.\n"
    "  --display=DISPLAY   the X display to use (and GTK's other options)\n"
    "  --help, --version\n");

// The window's icon, drawn from the program's SVG (beside the program, so
// that the build tree and any prefix show it) at each of its sizes times the
// window's scale, so that it is sharp at every scale.
GList* IconsAt(int scale) {
  const std::string svg = balvek::app::ProgramIconFolder() + "/hicolor/scalable/apps/" BALVEK_APP_ID ".svg";
  GList* icons = nullptr;
  for (const int size : {16, 24, 32, 48, 256}) {
    const int pixels = std::min(size * scale, 256);
    if (GdkPixbuf* icon = gdk_pixbuf_new_from_file_at_size(svg.c_str(), pixels, pixels, nullptr))
      icons = g_list_append(icons, icon);
  }
  return icons;
}

void SetWindowIcon(GtkWidget* window) {
  GList* icons = IconsAt(gtk_widget_get_scale_factor(window));
  gtk_window_set_icon_list(GTK_WINDOW(window), icons);
  // Dialogs take the same.
  gtk_window_set_default_icon_list(icons);
  g_list_free_full(icons, g_object_unref);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace balvek;
  if (argc > 1)
    if (const std::optional<int> status = kCommandLine.Standard(argv[1])) return *status;
  // GTK's own options are taken out; anything left is wrong.
  if (!gtk_parse_args(&argc, &argv)) return kCommandLine.Wrong("bad GTK option");
  if (argc > 1) return kCommandLine.Wrong(std::string("unknown argument ") + argv[1]);
  // Every start-up failure is a message box, so the display comes first.
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "balvek: cannot open the display\n");
    return 1;
  }
  platform::BindMainThread();
  platform::UseTextCatalogue(app::ProgramPath());
  app::GtkDialogService dialogs;
  platform::SetDialogService(&dialogs);
  if (!app::EnterDataFolder(app::ProgramPath())) return 1;
  app::InstallInputRules();

  WebKitWebContext* context = webview::CreateWebContext(platform::DataFolder());
  webview::PrepareWebContext(context);
  webview::RegisterAppPages(context, webview::AppPageRootsFor(app::ProgramPath()));
  int code = 0;
  {
    app::GtkMainWindow window(context);
    SetWindowIcon(GTK_WIDGET(window.window()));
    g_signal_connect(window.window(), "notify::scale-factor",
                     G_CALLBACK(+[](GtkWidget* widget, GParamSpec*, gpointer) { SetWindowIcon(widget); }), nullptr);
    dialogs.SetOwnerWindow(window.window());
    window.SetToolbar(app::CreateToolbar(
        app::GameClientMode(), {window.handle(), window.webView().handle(), [&window] { return window.Address(); }}));
    // The icon lives as long as the window; without it notices go to the status bar.
    app::NotifyIcon icon({window.handle(), window.window(), [&window](std::string_view text) { window.ShowStatus(text); }});
    window.SetNoticeHandler([&icon](std::string_view text, std::string_view title) { icon.ShowBalloon(text, title); });
    app::Downloads downloads(context, {window.window(), [&window](std::string_view text) { window.ShowStatus(text); },
                                       [&window](std::string_view text, std::string_view title) {
                                         window.ShowBalloon(text, title);
                                       }});
    // The page's requests and questions from the web process.
    webview::PageBridge bridge(window.webView().view(), window.handle(), dialogs);
    window.Start(app::GameClientMode());
    window.Show();
    code = platform::RunMessageLoop();
    window.SetNoticeHandler(nullptr);
    dialogs.SetOwnerWindow(nullptr);
  }
  g_object_unref(context);
  platform::SetDialogService(nullptr);
  return code;
}
