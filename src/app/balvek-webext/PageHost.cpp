/*
 * Holds one web page's state in the web process. window_ is built with this object as its message
 * handler, and webView_ takes window_'s handle. NewDocument drops the old script context and binds
 * the new main-frame document. HandleMessage gives messages to the attached runs first. Of the
 * named commands, GETEXTERNAL makes a page's external object, and status, game-start and tray
 * requests go through Forward to the UI process as user messages.
 */
#include "app/balvek-webext/PageHost.h"

#include <webkit2/webkit-web-extension.h>

#include <string>
#include <string_view>

#include "analysis/LogAnaCache.h"
#include "platform/Messages.h"
#include "platform/Translate.h"
#include "webview/ExternalObject.h"
#include "webview/PageMessages.h"

namespace balvek::app {

namespace msg = webview::page_messages;

// window_ is declared before webView_, so its handle exists when webView_ is built from it.
PageHost::PageHost(WebKitWebPage* page) : page_(page), window_(*this), webView_(window_.handle()) {}

PageHost::~PageHost() { CloseDocument(); }

void PageHost::CloseDocument() {
  // Runs stop before the page is cleared and the script context is dropped, so no run keeps using
  // a context that is gone.
  attached_.StopAll();
  webView_.ClearPage();
  document_.reset();
}

void PageHost::NewDocument(WebKitFrame* frame) {
  CloseDocument();
  // With a null frame the page stays without a document, and nothing from the client is bound to
  // it.
  if (!frame) return;
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  JSGlobalContextRef context = webkit_frame_get_javascript_context_for_script_world(frame, webkit_script_world_get_default());
  G_GNUC_END_IGNORE_DEPRECATIONS
  if (!context) return;
  document_.emplace(context);
  webView_.SetPage(*document_);
}

platform::LRESULT PageHost::HandleMessage(platform::WindowHandle window, std::uint32_t message,
                                          platform::WPARAM wParam, platform::LPARAM lParam) {
  // Messages of the attached runs are handled before any named command.
  if (attached_.Handle(window, message, lParam)) {
    // The run has ended and shown its last text: the notice stays in view.
    if (message == platform::WM__MAINTHREAD_DETACH) TellKeptCopies();
    return 0;
  }
  if (message != platform::WM__NAMED_COMMAND || !lParam) return 0;
  const std::string_view command = reinterpret_cast<const char*>(lParam);
  if (command == "GETEXTERNAL") {
    // wParam carries the slot where the caller receives the new external object.
    if (auto* slot = reinterpret_cast<script::Dispatch**>(wParam))
      *slot = webview::IDispatchBrowserExternalImpl::Create(webView_.handle()).Detach();
  } else if (command == msg::kStatus || command == msg::kStartGame || command == msg::kTrayPopup) {
    Forward(reinterpret_cast<const char*>(lParam), wParam);
  }
  return 0;
}

void PageHost::TellKeptCopies() {
  analysis::LogAnaCache* cache = analysis::LogAnaCache::InstanceIfMade();
  if (!cache) return;
  // The left part is too narrow for the copy's name; the diagnostic log has it.
  if (!cache->TakeKeptCopies().empty())
    Forward(msg::kStatus, reinterpret_cast<platform::WPARAM>(platform::Translate("Damaged cache file kept aside")));
}

// Texts are copied into the message: the sender's buffer is valid only
// during the call.
void PageHost::Forward(const char* command, platform::WPARAM argument) {
  GVariant* parameters;
  if (std::string_view(command) == msg::kStatus) {
    const char* text = argument ? reinterpret_cast<const char*>(argument) : "";
    // GVariant strings must be valid UTF-8, so any invalid bytes are replaced first.
    gchar* valid = g_utf8_make_valid(text, -1);
    parameters = g_variant_new_string(valid);
    g_free(valid);
  } else {
    GVariant* text = nullptr;
    // The other commands carry UTF-16 text as an array of uint16; a null argument becomes an empty
    // maybe. Example: u"ab" gives [97, 98].
    if (const auto* units = reinterpret_cast<const char16_t*>(argument))
      text = g_variant_new_fixed_array(G_VARIANT_TYPE_UINT16, units, std::char_traits<char16_t>::length(units),
                                       sizeof(char16_t));
    parameters = g_variant_new_maybe(G_VARIANT_TYPE("aq"), text);
  }
  // The message gets no reply callback; the page does not wait for the UI process.
  webkit_web_page_send_message_to_view(page_, webkit_user_message_new(command, parameters), nullptr, nullptr,
                                       nullptr);
}

}  // namespace balvek::app
