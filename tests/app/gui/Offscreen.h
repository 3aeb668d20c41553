#pragma once
// The GUI tests' helper programs draw a widget of the client alone: in an
// offscreen window, once GTK has laid it out, written as a binary PPM.
#include <gtk/gtk.h>

#include <cstdio>

namespace balvek::test {

// The picture of `widget` in a new offscreen window, or null when GTK drew
// none; the caller owns the reference.
inline GdkPixbuf* DrawOffscreen(GtkWidget* widget) {
  GtkWidget* window = gtk_offscreen_window_new();
  gtk_container_add(GTK_CONTAINER(window), widget);
  gtk_widget_show_all(window);
  GdkPixbuf* pixbuf = nullptr;
  for (int i = 0; i < 200 && !pixbuf; ++i) {
    while (gtk_events_pending()) gtk_main_iteration();
    pixbuf = gtk_offscreen_window_get_pixbuf(GTK_OFFSCREEN_WINDOW(window));
  }
  return pixbuf;
}

// False when the file could not be written.
inline bool WritePpm(GdkPixbuf* pixbuf, std::FILE* out) {
  const int w = gdk_pixbuf_get_width(pixbuf), h = gdk_pixbuf_get_height(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf), stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
  bool written = std::fprintf(out, "P6\n%d %d\n255\n", w, h) > 0;
  for (int y = 0; written && y < h; ++y)
    for (int x = 0; written && x < w; ++x) written = std::fwrite(pixels + y * stride + x * channels, 1, 3, out) == 3;
  return written && std::fflush(out) == 0;
}

}  // namespace balvek::test
