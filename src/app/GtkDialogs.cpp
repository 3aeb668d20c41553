/*
 * Shows the platform's message boxes and save dialogs as GTK dialogs. MessageBox maps the icon
 * bits to a GTK message type, the button-kind bits to buttons that answer with the platform's
 * codes, and picks the answer for a box closed without a button. SaveFile adds the filters, then
 * runs the chooser until CheckSavePath accepts a name or the player cancels, with refusals shown
 * through MessageBox.
 */
#include "app/GtkDialogs.h"

#include <string>

namespace balvek::app {
namespace {

GtkMessageType TypeOf(std::uint32_t flags) {
  // Only the icon bits of flags count here.
  switch (flags & 0xF0) {
    case platform::MB_ICONERROR:
      return GTK_MESSAGE_ERROR;
    case platform::MB_ICONQUESTION:
      return GTK_MESSAGE_QUESTION;
    case platform::MB_ICONWARNING:
      return GTK_MESSAGE_WARNING;
    case platform::MB_ICONINFORMATION:
      return GTK_MESSAGE_INFO;
    default:
      return GTK_MESSAGE_OTHER;
  }
}

// "\r\n" line ends become "\n"; broken UTF-8 shows as U+FFFD.
std::string DisplayText(std::string_view text) {
  std::string lines;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) lines += text[i];
  // Length -1 reads up to the first NUL, so text after an embedded NUL is not shown.
  gchar* valid = g_utf8_make_valid(lines.c_str(), -1);
  std::string result(valid);
  g_free(valid);
  return result;
}

}  // namespace

GtkWindow* GtkDialogService::Parent(platform::WindowHandle owner) const {
  // Any owner other than kNoWindow maps to window_, which stays null until SetOwnerWindow is
  // called.
  return owner == platform::kNoWindow ? nullptr : window_;
}

int GtkDialogService::MessageBox(platform::WindowHandle owner, std::string_view text, std::string_view caption,
                                 std::uint32_t flags) {
  // The text goes in as the argument of "%s", so a '%' in it is printed, not read as a format.
  GtkWidget* box = gtk_message_dialog_new(Parent(owner), GTK_DIALOG_MODAL, TypeOf(flags), GTK_BUTTONS_NONE, "%s",
                                          DisplayText(text).c_str());
  const std::string title = DisplayText(caption.empty() ? platform::kDefaultCaption : caption);
  gtk_window_set_title(GTK_WINDOW(box), title.c_str());
  int closed = platform::IDOK;  // the answer when the box is closed without a button
  switch (flags & platform::MB_TYPEMASK) {
    case platform::MB_OKCANCEL:
      gtk_dialog_add_buttons(GTK_DIALOG(box), "OK", platform::IDOK, "Cancel", platform::IDCANCEL, nullptr);
      closed = platform::IDCANCEL;
      break;
    case platform::MB_YESNO:
      gtk_dialog_add_buttons(GTK_DIALOG(box), "_Yes", platform::IDYES, "_No", platform::IDNO, nullptr);
      closed = platform::IDNO;
      break;
    default:
      gtk_dialog_add_button(GTK_DIALOG(box), "OK", platform::IDOK);
      break;
  }
  gtk_dialog_set_default_response(GTK_DIALOG(box), platform::DefaultAnswer(flags));
  const int response = gtk_dialog_run(GTK_DIALOG(box));
  gtk_widget_destroy(box);
  // A dialog closed from the window manager gets one of GTK's negative responses, which becomes
  // `closed`: IDCANCEL for OK/Cancel, IDNO for Yes/No, IDOK otherwise.
  return response > 0 ? response : closed;
}

std::optional<std::string> GtkDialogService::SaveFile(const platform::SaveFileRequest& request) {
  GtkWidget* chooser = gtk_file_chooser_dialog_new(request.title.empty() ? "Save As" : request.title.c_str(),
                                                   Parent(request.owner), GTK_FILE_CHOOSER_ACTION_SAVE, "_Cancel",
                                                   GTK_RESPONSE_CANCEL, "_Save", GTK_RESPONSE_ACCEPT, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
  // The replace question comes after the default extension is added.
  gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(chooser), FALSE);
  for (std::size_t i = 0; i < request.filters.size(); ++i) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, request.filters[i].name.c_str());
    gtk_file_filter_add_pattern(filter, request.filters[i].pattern.c_str());
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), filter);
    // selected_filter is an index into filters; an index past the end selects none.
    if (i == request.selected_filter) gtk_file_chooser_set_filter(GTK_FILE_CHOOSER(chooser), filter);
  }
  std::optional<std::string> chosen;
  while (!chosen && gtk_dialog_run(GTK_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT) {
    gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser));
    // With no file name the loop runs the dialog again.
    if (!name) continue;
    std::string refusal;
    // CheckSavePath gets this service for its own questions, such as whether to replace a file,
    // and fills refusal when it turns the name down.
    chosen = platform::CheckSavePath(request, name, *this, refusal);
    g_free(name);
    // A refused name is said and the dialog stays open for another.
    if (!chosen && refusal != "not replaced")
      MessageBox(request.owner, refusal, request.title, platform::MB_OK | platform::MB_ICONWARNING);
  }
  gtk_widget_destroy(chooser);
  return chosen;
}

}  // namespace balvek::app
