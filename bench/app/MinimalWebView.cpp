// minimal WebKitGTK program: one window, one web view in an ephemeral
// context, the page's title as the window's title. The baseline that
// bench/app/startup.py compares the client's start-up with.
//
// usage: bench_minimal_webview URL
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace {

void OnTitle(WebKitWebView* view, GParamSpec*, GtkWindow* window) {
  const char* title = webkit_web_view_get_title(view);
  if (title) gtk_window_set_title(window, title);
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc != 2) return 2;
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 728, 667);
  WebKitWebContext* context = webkit_web_context_new_ephemeral();
  GtkWidget* view = webkit_web_view_new_with_context(context);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(view, "notify::title", G_CALLBACK(OnTitle), window);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
  gtk_widget_show_all(window);
  gtk_main();
  g_object_unref(context);
  return 0;
}
