/*
 * Builds a GTK search bar (entry, previous and next buttons, match count) and drives the web
 * view's find controller from it. Each edit of the entry runs Search, which asks the controller
 * for a match count and a highlighted search with the same options. The controller's
 * counted-matches and failed-to-find-text signals write the label. Next and Previous step through
 * the current search, or open the bar when there is none, and any close of the bar ends the search
 * in OnMode.
 */
#include "app/FindBar.h"

#include <string>

#include "platform/I18n.h"

namespace balvek::app {
namespace {

// The same options go to counting and to searching, so the count is the number of matches the
// search steps through.
constexpr guint kOptions = WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND;

GtkWidget* IconButton(const char* icon, const char* name) {
  GtkWidget* button = gtk_button_new_from_icon_name(icon, GTK_ICON_SIZE_MENU);
  gtk_widget_set_tooltip_text(button, name);
  atk_object_set_name(gtk_widget_get_accessible(button), name);
  gtk_widget_set_focus_on_click(button, FALSE);
  return button;
}

// The search bar's own close button: the one button it holds besides those
// of `row`.
GtkWidget* CloseButton(GtkWidget* widget, GtkWidget* row) {
  // Skipping the row keeps the previous and next buttons out of the search.
  if (widget == row) return nullptr;
  if (GTK_IS_BUTTON(widget)) return widget;
  if (!GTK_IS_CONTAINER(widget)) return nullptr;
  struct Search {
    GtkWidget* row;
    GtkWidget* found = nullptr;
  } search{row};
  // forall, unlike foreach, also visits internal children, which is where the bar keeps its own
  // close button.
  gtk_container_forall(
      GTK_CONTAINER(widget),
      +[](GtkWidget* child, gpointer data) {
        auto* s = static_cast<Search*>(data);
        if (!s->found) s->found = CloseButton(child, s->row);
      },
      &search);
  return search.found;
}

}  // namespace

FindBar::FindBar(WebKitWebView* view)
    : view_(view),
      finder_(webkit_web_view_get_find_controller(view)),
      bar_(gtk_search_bar_new()),
      entry_(GTK_ENTRY(gtk_search_entry_new())),
      count_(GTK_LABEL(gtk_label_new(""))) {
  // Both outlive the window, which destroys its widgets before this goes.
  g_object_ref_sink(bar_);
  g_object_ref_sink(entry_);
  atk_object_set_name(gtk_widget_get_accessible(GTK_WIDGET(entry_)), _("Find in page"));
  gtk_entry_set_width_chars(entry_, 16);
  GtkWidget* previous = IconButton("go-up-symbolic", _("Previous match"));
  GtkWidget* next = IconButton("go-down-symbolic", _("Next match"));
  g_signal_connect_swapped(previous, "clicked", G_CALLBACK(+[](FindBar* self) { self->Previous(); }), this);
  g_signal_connect_swapped(next, "clicked", G_CALLBACK(+[](FindBar* self) { self->Next(); }), this);
  atk_object_set_name(gtk_widget_get_accessible(GTK_WIDGET(count_)), _("Matches"));

  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 4);
  gtk_box_pack_start(GTK_BOX(row), GTK_WIDGET(entry_), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(row), previous, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(row), next, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(row), GTK_WIDGET(count_), FALSE, FALSE, 0);
  gtk_container_add(GTK_CONTAINER(bar_), row);
  // With the entry connected, the bar closes when Escape is pressed in it.
  gtk_search_bar_connect_entry(GTK_SEARCH_BAR(bar_), entry_);
  gtk_search_bar_set_show_close_button(GTK_SEARCH_BAR(bar_), TRUE);
  // The close button exists only once show-close-button is set, so the lookup has to come after
  // that call.
  if (GtkWidget* close = CloseButton(bar_, row)) {
    gtk_widget_set_tooltip_text(close, _("Close find bar"));
    atk_object_set_name(gtk_widget_get_accessible(close), _("Close find bar"));
  }
  gtk_widget_show_all(bar_);

  g_signal_connect(entry_, "search-changed", G_CALLBACK(OnChanged), this);
  g_signal_connect_swapped(entry_, "activate", G_CALLBACK(+[](FindBar* self) { self->Next(); }), this);
  // activate cannot tell Enter from Shift+Enter, so Shift+Enter is caught here first and goes to
  // Previous.
  g_signal_connect(entry_, "key-press-event", G_CALLBACK(OnKey), this);
  g_signal_connect(finder_, "counted-matches", G_CALLBACK(OnCounted), this);
  g_signal_connect(finder_, "failed-to-find-text", G_CALLBACK(OnFailed), this);
  g_signal_connect(bar_, "notify::search-mode-enabled", G_CALLBACK(OnMode), this);
}

FindBar::~FindBar() {
  // Disconnect before the unrefs, so no signal from the controller, bar or entry reaches a FindBar
  // that is gone; the controller belongs to the view and is not unreffed.
  g_signal_handlers_disconnect_by_data(finder_, this);
  g_signal_handlers_disconnect_by_data(bar_, this);
  g_signal_handlers_disconnect_by_data(entry_, this);
  g_object_unref(entry_);
  g_object_unref(bar_);
}

bool FindBar::IsOpen() const { return gtk_search_bar_get_search_mode(GTK_SEARCH_BAR(bar_)); }

void FindBar::Open() {
  gtk_search_bar_set_search_mode(GTK_SEARCH_BAR(bar_), TRUE);
  gtk_widget_grab_focus(GTK_WIDGET(entry_));
  gtk_editable_select_region(GTK_EDITABLE(entry_), 0, -1);
}

void FindBar::Close() { gtk_search_bar_set_search_mode(GTK_SEARCH_BAR(bar_), FALSE); }

// F3 before any search opens the bar, as there is nothing to go to yet.
void FindBar::Next() {
  if (!IsOpen() || !*gtk_entry_get_text(entry_)) return Open();
  // search_next continues the search that Search last started, with its text and options.
  webkit_find_controller_search_next(finder_);
}

void FindBar::Previous() {
  if (!IsOpen() || !*gtk_entry_get_text(entry_)) return Open();
  webkit_find_controller_search_previous(finder_);
}

void FindBar::Search() {
  const char* text = gtk_entry_get_text(entry_);
  if (!*text) {
    webkit_find_controller_search_finish(finder_);
    ShowCount("");
    return;
  }
  // G_MAXUINT as the match limit, so the count is not capped.
  webkit_find_controller_count_matches(finder_, text, kOptions, G_MAXUINT);
  webkit_find_controller_search(finder_, text, kOptions, G_MAXUINT);
}

void FindBar::ShowCount(const char* text) { gtk_label_set_text(count_, text); }

void FindBar::OnChanged(GtkSearchEntry*, FindBar* self) { self->Search(); }

gboolean FindBar::OnKey(GtkWidget*, GdkEventKey* event, FindBar* self) {
  const bool enter = event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter;
  // The default mask drops lock bits, so Caps Lock does not spoil Shift+Enter; plain Enter returns
  // FALSE and reaches activate, which goes to Next.
  if (!enter || (event->state & gtk_accelerator_get_default_mod_mask()) != GDK_SHIFT_MASK) return FALSE;
  self->Previous();
  return TRUE;
}

void FindBar::OnCounted(WebKitFindController*, guint count, FindBar* self) {
  if (!count) return self->ShowCount(_("No matches"));
  // count picks the plural form and also fills the %u: 3 gives "3 matches".
  gchar* text = g_strdup_printf(platform::TranslatePlural("%u match", "%u matches", count), count);
  self->ShowCount(text);
  g_free(text);
}

void FindBar::OnFailed(WebKitFindController*, FindBar* self) { self->ShowCount(_("No matches")); }

// A closed bar leaves no highlight on the page and gives the keyboard back to it.
void FindBar::OnMode(GObject*, GParamSpec*, FindBar* self) {
  // notify fires on opening too; only a close is handled.
  if (self->IsOpen()) return;
  webkit_find_controller_search_finish(self->finder_);
  self->ShowCount("");
  gtk_widget_grab_focus(GTK_WIDGET(self->view_));
}

}  // namespace balvek::app
