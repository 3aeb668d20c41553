/*
 * Installs a GDK event handler that sees each event before GTK dispatches it, logs right-button
 * presses without Ctrl with the target widget's type name, then passes the event on.
 */
#include "app/GtkInput.h"

#include <gtk/gtk.h>

#include "platform/DebugLog.h"

namespace balvek::app {
namespace {

constexpr unsigned kRightButtonDown = 0x204;

void HandleEvent(GdkEvent* event, gpointer) {
  if (event->type == GDK_BUTTON_PRESS && event->button.button == GDK_BUTTON_SECONDARY &&
      !(event->button.state & GDK_CONTROL_MASK)) {
    GtkWidget* widget = gtk_get_event_widget(event);
    platform::DebugLog("msg=%X name=%s\r\n", kRightButtonDown, widget ? G_OBJECT_TYPE_NAME(widget) : "");
  }
  // Every event, logged or not, is handed to GTK's normal dispatch here.
  gtk_main_do_event(event);
}

}  // namespace

void InstallInputRules() { gdk_event_handler_set(HandleEvent, nullptr, nullptr); }

}  // namespace balvek::app
