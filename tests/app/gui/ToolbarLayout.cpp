// Builds the client's toolbar with the client's own code, alone in an
// offscreen window, and prints where its items are: one line per item,
// "NAME X Y WIDTH HEIGHT" in the toolbar's coordinates (NAME is BACK, NEXT,
// REFRESH, GAME, HOME, GAME.arrow and HOME.arrow for the drop-down parts,
// or separator), then "toolbar WIDTH HEIGHT". With a file name it also
// writes the toolbar's picture there as a binary PPM. The GUI tests click
// the window's toolbar at these places and compare its picture.
//
// usage: toolbar-layout game|analyzer [PPM]   (run on the test's display)
#include <gtk/gtk.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "Offscreen.h"
#include "app/Toolbar.h"

namespace {

GtkWidget* toolbar;

void Print(const char* name, const char* part, GtkWidget* widget) {
  int x = 0, y = 0;
  gtk_widget_translate_coordinates(widget, toolbar, 0, 0, &x, &y);
  std::printf("%s%s %d %d %d %d\n", name, part, x, y, gtk_widget_get_allocated_width(widget),
              gtk_widget_get_allocated_height(widget));
}

void PrintItem(GtkWidget* item, gpointer) {
  if (GTK_IS_SEPARATOR_TOOL_ITEM(item)) {
    Print("separator", "", item);
    return;
  }
  const char* name = gtk_widget_get_name(item);
  Print(name, "", item);
  if (GTK_IS_MENU_TOOL_BUTTON(item)) {
    // The drop-down's parts: the button, then its arrow.
    GList* parts = gtk_container_get_children(GTK_CONTAINER(gtk_bin_get_child(GTK_BIN(item))));
    Print(name, ".arrow", GTK_WIDGET(g_list_last(parts)->data));
    g_list_free(parts);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool game = argc >= 2 && std::strcmp(argv[1], "game") == 0;
  if (argc < 2 || argc > 3 || (!game && std::strcmp(argv[1], "analyzer") != 0) || !gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "usage: toolbar-layout game|analyzer [PPM] (needs a display)\n");
    return 2;
  }
  toolbar = balvek::app::CreateToolbar(game, {});
  GdkPixbuf* pixbuf = balvek::test::DrawOffscreen(toolbar);
  if (!pixbuf) return 1;
  gtk_container_foreach(GTK_CONTAINER(toolbar), PrintItem, nullptr);
  std::printf("toolbar %d %d\n", gtk_widget_get_allocated_width(toolbar), gtk_widget_get_allocated_height(toolbar));
  bool saved = true;
  if (argc == 3) {
    const std::unique_ptr<FILE, int (*)(FILE*)> out(std::fopen(argv[2], "wb"), std::fclose);
    saved = out && balvek::test::WritePpm(pixbuf, out.get());
  }
  g_object_unref(pixbuf);
  return saved ? 0 : 1;
}
