// balvek: the desktop client, the main window around the service's pages.
#include <glib/gi18n-lib.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "app/DataFolder.h"
#include "app/GtkDialogs.h"
#include "app/GtkInput.h"
#include "app/GtkMainWindow.h"
#include "app/Toolbar.h"
#include "NotifyIcon.h"
#include "platform/CommandLine.h"
#include "platform/Folders.h"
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

// The window's icon is the program's at each of its sizes, read from beside
// the program, so that the build tree and any prefix show it.
void SetWindowIcon() {
  GList* icons = nullptr;
  for (const int size : {16, 24, 32, 48, 256}) {
    const std::string file = balvek::app::ProgramIconFolder() + "/hicolor/" + std::to_string(size) + "x" +
                             std::to_string(size) + "/apps/" BALVEK_APP_ID ".png";
    if (GdkPixbuf* icon = gdk_pixbuf_new_from_file(file.c_str(), nullptr)) icons = g_list_append(icons, icon);
  }
  gtk_window_set_default_icon_list(icons);
  g_list_free_full(icons, g_object_unref);
}

// The window's own texts come from the message catalogues beside the
// program (share/locale in the build tree and under any prefix), in the
// language that LANGUAGE, LC_ALL, LC_MESSAGES and LANG choose.
void BindTextDomain() {
  const std::filesystem::path locale =
      std::filesystem::path(balvek::app::ProgramPath()).parent_path().parent_path() / "share" / "locale";
  bindtextdomain(GETTEXT_PACKAGE, locale.c_str());
  bind_textdomain_codeset(GETTEXT_PACKAGE, "UTF-8");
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
  BindTextDomain();
  app::GtkDialogService dialogs;
  platform::SetDialogService(&dialogs);
  if (!app::EnterDataFolder(app::ProgramPath())) return 1;
  app::InstallInputRules();

  SetWindowIcon();
  WebKitWebContext* context = webview::CreateWebContext(platform::DataFolder());
  webview::PrepareWebContext(context);
  webview::RegisterAppPages(context, webview::AppPageRootsFor(app::ProgramPath()));
  int code = 0;
  {
    app::GtkMainWindow window(context);
    dialogs.SetOwnerWindow(window.window());
    window.SetToolbar(app::CreateToolbar(
        app::GameClientMode(), {window.handle(), window.webView().handle(), [&window] { return window.Address(); }}));
    // The icon lives as long as the window; without it notices go to the status bar.
    app::NotifyIcon icon({window.handle(), window.window(), [&window](std::string_view text) { window.ShowStatus(text); }});
    window.SetNoticeHandler([&icon](std::string_view text, std::string_view title) { icon.ShowBalloon(text, title); });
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
