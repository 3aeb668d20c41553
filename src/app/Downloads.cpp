#include "app/Downloads.h"

#include <optional>
#include <string>

#include "platform/DebugLog.h"
#include "platform/I18n.h"

namespace balvek::app {
namespace {

// What one download has shown: its name, and whether it ended in failure.
struct Progress {
  Downloads* owner;
  const DownloadHost* host;
  std::string name;
  int percent = -1;
  bool failed = false;
};

std::string Format(const char* format, const std::string& a, const std::string& b = {}) {
  gchar* text = g_strdup_printf(format, a.c_str(), b.c_str());
  std::string result(text);
  g_free(text);
  return result;
}

// Never the working directory, the data folder with the player's settings
// and cache, where a chooser without a folder would open.
std::string DownloadFolder() {
  const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  return folder && g_file_test(folder, G_FILE_TEST_IS_DIR) ? folder : g_get_home_dir();
}

// The save dialog with the suggested name; the chosen path, or nothing.
std::optional<std::string> AskWhere(GtkWindow* parent, const char* suggested) {
  GtkWidget* chooser = gtk_file_chooser_dialog_new(_("Save Download"), parent, GTK_FILE_CHOOSER_ACTION_SAVE,
                                                   g_dgettext("gtk30", "_Cancel"), GTK_RESPONSE_CANCEL,
                                                   g_dgettext("gtk30", "_Save"), GTK_RESPONSE_ACCEPT, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
  gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(chooser), TRUE);
  gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), DownloadFolder().c_str());
  if (suggested && *suggested) gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), suggested);
  std::optional<std::string> chosen;
  if (gtk_dialog_run(GTK_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT) {
    if (gchar* path = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser))) {
      chosen = path;
      g_free(path);
    }
  }
  gtk_widget_destroy(chooser);
  return chosen;
}

gboolean OnDecide(WebKitDownload* download, const char* suggested, Progress* progress) {
  progress->name = suggested && *suggested ? suggested : _("download");
  const std::optional<std::string> path = AskWhere(progress->host->parent, suggested);
  if (!path) {
    // Cancelled before a destination: WebKit has written nothing.
    webkit_download_cancel(download);
    return TRUE;
  }
  gchar* uri = g_filename_to_uri(path->c_str(), nullptr, nullptr);
  // The dialog asked before replacing a file.
  webkit_download_set_allow_overwrite(download, TRUE);
  webkit_download_set_destination(download, uri);
  g_free(uri);
  gchar* base = g_path_get_basename(path->c_str());
  progress->name = base;
  g_free(base);
  return TRUE;
}

void OnData(WebKitDownload* download, guint64, Progress* progress) {
  const guint64 received = webkit_download_get_received_data_length(download);
  WebKitURIResponse* response = webkit_download_get_response(download);
  const guint64 length = response ? webkit_uri_response_get_content_length(response) : 0;
  if (length) {
    const int percent = static_cast<int>(received * 100 / length);
    if (percent == progress->percent) return;
    progress->percent = percent;
    progress->host->status(Format(_("Downloading %s: %s%%"), progress->name, std::to_string(percent)));
  } else {
    gchar* size = g_format_size(received);
    progress->host->status(Format(_("Downloading %s: %s"), progress->name, size));
    g_free(size);
  }
}

void Failed(WebKitDownload* download, Progress* progress, bool cancelled, const char* reason) {
  progress->failed = true;
  platform::DebugLog("DOWNLOAD %s %s: %s\r\n", cancelled ? "cancelled" : "failed",
                     webkit_uri_request_get_uri(webkit_download_get_request(download)), reason);
  progress->host->status(cancelled ? Format(_("Download of %s cancelled"), progress->name)
                                   : Format(_("Download of %s failed: %s"), progress->name, reason));
}

void OnFailed(WebKitDownload* download, GError* error, Progress* progress) {
  Failed(download, progress, g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER),
         error->message);
}

// WebKit takes a connection that ends early for the end of the file; a file
// shorter than the server said is no download, and is not left behind.
bool CutShort(WebKitDownload* download) {
  WebKitURIResponse* response = webkit_download_get_response(download);
  const guint64 length = response ? webkit_uri_response_get_content_length(response) : 0;
  if (!length || webkit_download_get_received_data_length(download) == length) return false;
  if (const char* destination = webkit_download_get_destination(download)) {
    GFile* file = g_file_new_for_uri(destination);
    g_file_delete(file, nullptr, nullptr);
    g_object_unref(file);
  }
  return true;
}

void Succeeded(WebKitDownload* download, const Progress& progress) {
  const char* destination = webkit_download_get_destination(download);
  gchar* path = destination ? g_filename_from_uri(destination, nullptr, nullptr) : nullptr;
  platform::DebugLog("DOWNLOAD done %s\r\n", path ? path : "");
  // The notice first: without a notification service it is shown in the
  // status bar, where the word of the download then stands.
  progress.host->notice(path ? path : progress.name, _("Download complete"));
  progress.host->status(Format(_("Downloaded %s"), progress.name));
  g_free(path);
}

// After "failed" too: the end of every download.
void OnFinished(WebKitDownload* download, Progress* progress) {
  if (!progress->failed && CutShort(download))
    Failed(download, progress, false, _("the server ended it early"));
  else if (!progress->failed)
    Succeeded(download, *progress);
  progress->owner->Forget(download);
}

}  // namespace

Downloads::Downloads(WebKitWebContext* context, DownloadHost host) : context_(context), host_(std::move(host)) {
  g_signal_connect(context_, "download-started", G_CALLBACK(OnStarted), this);
}

// Downloads still running when the window goes end without a word.
Downloads::~Downloads() {
  g_signal_handlers_disconnect_by_data(context_, this);
  for (WebKitDownload* download : running_) {
    g_signal_handlers_disconnect_by_data(download, g_object_get_data(G_OBJECT(download), "balvek-progress"));
    webkit_download_cancel(download);
    g_object_unref(download);
  }
}

void Downloads::Forget(WebKitDownload* download) {
  if (running_.erase(download)) g_object_unref(download);
}

void Downloads::OnStarted(WebKitWebContext*, WebKitDownload* download, Downloads* self) {
  auto* progress = new Progress{self, &self->host_, {}};
  // The download keeps its progress for as long as it lives.
  g_object_set_data_full(G_OBJECT(download), "balvek-progress", progress,
                         [](gpointer data) { delete static_cast<Progress*>(data); });
  self->running_.insert(download);
  g_object_ref(download);
  g_signal_connect(download, "decide-destination", G_CALLBACK(OnDecide), progress);
  g_signal_connect(download, "received-data", G_CALLBACK(OnData), progress);
  g_signal_connect(download, "failed", G_CALLBACK(OnFailed), progress);
  g_signal_connect(download, "finished", G_CALLBACK(OnFinished), progress);
}

}  // namespace balvek::app
