// Draws the client's status bar, built by the client's own code, at a given
// width with given texts, and writes it as a binary PPM to stdout: the
// reference the GUI tests compare the window's status bar with.
//
// usage: statusbar-render WIDTH LEFT RIGHT   (run on the test's display)
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>

#include "app/GtkMainWindow.h"

int main(int argc, char** argv) {
  if (argc != 4 || !gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "usage: statusbar-render WIDTH LEFT RIGHT (needs a display)\n");
    return 2;
  }
  const int width = std::atoi(argv[1]);
  const balvek::app::StatusBar status = balvek::app::MakeStatusBar();
  gtk_label_set_text(status.left, argv[2]);
  gtk_label_set_text(status.right, argv[3]);
  GtkWidget* window = gtk_offscreen_window_new();
  gtk_widget_set_size_request(status.bar, width, balvek::app::kStatusBarHeight);
  gtk_container_add(GTK_CONTAINER(window), status.bar);
  gtk_widget_show_all(window);
  GdkPixbuf* pixbuf = nullptr;
  for (int i = 0; i < 200 && !pixbuf; ++i) {
    while (gtk_events_pending()) gtk_main_iteration();
    pixbuf = gtk_offscreen_window_get_pixbuf(GTK_OFFSCREEN_WINDOW(window));
  }
  if (!pixbuf) return 1;
  const int w = gdk_pixbuf_get_width(pixbuf), h = gdk_pixbuf_get_height(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf), stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
  std::printf("P6\n%d %d\n255\n", w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) std::fwrite(pixels + y * stride + x * channels, 1, 3, stdout);
  g_object_unref(pixbuf);
  return 0;
}
