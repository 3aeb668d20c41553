// The web-process extension: loaded by WebKit into every web process of the
// client's web context. Each page gets a PageHost; each document of its main
// frame from the service's web host or the client's own pages its
// window.external; every request to the service's web host the client's
// header.
#include <dlfcn.h>
#include <gio/gunixfdlist.h>
#include <unistd.h>
#include <webkit2/webkit-web-extension.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/balvek-webext/PageHost.h"
#include "platform/DebugLog.h"
#include "platform/Dialogs.h"
#include "platform/ServiceHost.h"
#include "platform/Translate.h"
#include "platform/Window.h"
#include "webview/DialogForwarder.h"
#include "webview/PageMessages.h"
#include "webview/PageOrigin.h"

namespace balvek::app {
namespace {

namespace msg = webview::page_messages;

webview::DialogForwarder& Forwarder() {
  static webview::DialogForwarder forwarder;
  return forwarder;
}

void OnDialogChannel(GObject* page, GAsyncResult* result, gpointer) {
  WebKitUserMessage* reply =
      webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(page), result, nullptr);
  if (!reply) return;
  GUnixFDList* fds = webkit_user_message_get_fd_list(reply);
  if (fds && g_unix_fd_list_get_length(fds) == 1) Forwarder().SetChannel(g_unix_fd_list_get(fds, 0, nullptr));
  g_object_unref(reply);
}

// Redirects come here again with their new address. Other hosts are not
// told which client the player uses.
gboolean OnSendRequest(WebKitWebPage*, WebKitURIRequest* request, WebKitURIResponse*, gpointer) {
  if (!platform::IsServiceAddress(webkit_uri_request_get_uri(request))) return FALSE;
  if (SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request))
    soup_message_headers_replace(headers, "Balvek-Client-Type", "default");
  return FALSE;
}

// The security origin of the page's main-frame document, as the document
// serialises it ("null" when opaque). WebKit has made the document by the
// time its window object is cleared.
std::string MainDocumentOrigin(WebKitWebPage* page) {
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  WebKitDOMDocument* document = webkit_web_page_get_dom_document(page);
  gchar* origin = document ? webkit_dom_document_get_origin(document) : nullptr;
  G_GNUC_END_IGNORE_DEPRECATIONS
  std::string text = origin ? origin : "null";
  g_free(origin);
  return text;
}

void OnPageCreated(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  auto* host = new PageHost(page);
  g_object_set_data_full(G_OBJECT(page), "balvek-page-host", host,
                         [](gpointer data) { delete static_cast<PageHost*>(data); });
  g_signal_connect(page, "send-request", G_CALLBACK(OnSendRequest), nullptr);
  webkit_web_page_send_message_to_view(page, webkit_user_message_new(msg::kDialogs, nullptr), nullptr,
                                       OnDialogChannel, nullptr);
}

// Subframes never get window.external, and leave the main frame's document alone.
void OnWindowObjectCleared(WebKitScriptWorld*, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
  if (!webkit_frame_is_main_frame(frame)) return;
  auto* host = static_cast<PageHost*>(g_object_get_data(G_OBJECT(page), "balvek-page-host"));
  if (!host) return;
  const std::string origin = MainDocumentOrigin(page);
  if (webview::MayHaveExternal(origin)) {
    host->NewDocument(frame);
  } else {
    platform::DebugLog("EXTERNAL none for %s\r\n", origin.c_str());
    host->NewDocument(nullptr);
  }
}

// The data folder is the working directory, as in the UI process, so the
// settings and the cache store resolve to the same files; the diagnostic
// lines go to the UI process's port.
void TakeInitializationData(GVariant* data) {
  if (!data || !g_variant_is_of_type(data, G_VARIANT_TYPE_VARDICT)) return;
  gint32 port = 0;
  if (g_variant_lookup(data, msg::kLogPortKey, "i", &port)) platform::SetDebugLogPort(port);
  const gchar* text = nullptr;
  if (g_variant_lookup(data, msg::kDataFolderKey, "&s", &text) && chdir(text) != 0)
    platform::DebugLog("balvek-webext: no data folder %s\r\n", text);
  if (g_variant_lookup(data, msg::kServiceHostKey, "&s", &text) && *text) setenv("BALVEK_SERVICE_HOST", text, 1);
}

// The catalogue lies under the prefix of this module's folder
// (lib/balvek-webext), not of the web process's program.
void UseTextCatalogue() {
  Dl_info module{};
  if (dladdr(reinterpret_cast<void*>(&UseTextCatalogue), &module) && module.dli_fname)
    platform::UseTextCatalogue(std::filesystem::path(module.dli_fname).parent_path().string());
}

}  // namespace
}  // namespace balvek::app

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(WebKitWebExtension* extension,
                                                                                 const GVariant* data) {
  using namespace balvek;
  app::TakeInitializationData(const_cast<GVariant*>(data));
  app::UseTextCatalogue();
  platform::BindMainThread();
  platform::SetDialogService(&app::Forwarder());
  g_signal_connect(extension, "page-created", G_CALLBACK(app::OnPageCreated), nullptr);
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                   G_CALLBACK(app::OnWindowObjectCleared), nullptr);
}
