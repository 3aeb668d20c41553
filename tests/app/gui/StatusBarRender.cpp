// Draws the client's status bar, built by the client's own code, at a given
// width with given texts, and writes it as a binary PPM to stdout: the
// reference the GUI tests compare the window's status bar with.
//
// usage: statusbar-render WIDTH LEFT RIGHT   (run on the test's display)
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>

#include "Offscreen.h"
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
  gtk_widget_set_size_request(status.bar, width, balvek::app::kStatusBarHeight);
  GdkPixbuf* pixbuf = balvek::test::DrawOffscreen(status.bar);
  if (!pixbuf) return 1;
  const bool written = balvek::test::WritePpm(pixbuf, stdout);
  g_object_unref(pixbuf);
  return written ? 0 : 1;
}
