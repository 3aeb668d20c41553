#include "webview/PageBridge.h"

#include <gio/gunixfdlist.h>
#include <glib-unix.h>
#include <limits.h>
#include <sys/socket.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/DebugLog.h"
#include "platform/Messages.h"
#include "platform/ServiceHost.h"
#include "platform/Window.h"
#include "webview/DialogWire.h"
#include "webview/PageMessages.h"

namespace balvek::webview {

namespace msg = page_messages;

namespace {

std::filesystem::path ExtensionFolder() {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  const std::filesystem::path program(n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string());
  return (program.parent_path() / ".." / "lib" / "balvek-webext").lexically_normal();
}

// The page's UTF-16 text of a "maq" parameter, or nothing.
std::optional<std::u16string> PageText(GVariant* parameters) {
  if (!parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("maq"))) return std::nullopt;
  GVariant* inner = g_variant_get_maybe(parameters);
  if (!inner) return std::nullopt;
  gsize count = 0;
  const auto* units = static_cast<const char16_t*>(g_variant_get_fixed_array(inner, &count, sizeof(char16_t)));
  std::u16string text(units ? units : u"", units ? count : 0);
  g_variant_unref(inner);
  return text;
}

}  // namespace

void PrepareWebContext(WebKitWebContext* context) {
  webkit_web_context_set_web_extensions_directory(context, ExtensionFolder().c_str());
  gchar* current = g_get_current_dir();
  GVariantBuilder data;
  g_variant_builder_init(&data, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&data, "{sv}", msg::kDataFolderKey, g_variant_new_string(current));
  g_variant_builder_add(&data, "{sv}", msg::kServiceHostKey, g_variant_new_string(platform::ServiceHost().c_str()));
  g_variant_builder_add(&data, "{sv}", msg::kLogPortKey, g_variant_new_int32(platform::DebugLogPort()));
  g_free(current);
  webkit_web_context_set_web_extensions_initialization_user_data(context, g_variant_builder_end(&data));
}

// One socket pair's UI end. Owned by its GSource, so it outlives a bridge
// that goes away while a dialog of its question is open.
struct Channel {
  int fd;
  PageBridge::Impl* bridge;  // null once the bridge is gone
  guint source = 0;
};

struct PageBridge::Impl {
  WebKitWebView* view;
  platform::WindowHandle mainWindow;
  platform::DialogService& dialogs;
  gulong handler = 0;
  std::vector<Channel*> channels;
  unsigned answered = 0;

  Impl(WebKitWebView* v, platform::WindowHandle w, platform::DialogService& d) : view(v), mainWindow(w), dialogs(d) {}

  void Command(const char* name, platform::WPARAM argument) {
    platform::SendMessage(mainWindow, platform::WM__NAMED_COMMAND, argument, reinterpret_cast<platform::LPARAM>(name));
  }

  gboolean Received(WebKitUserMessage* message) {
    const std::string name = webkit_user_message_get_name(message);
    GVariant* parameters = webkit_user_message_get_parameters(message);
    if (name == msg::kStatus) {
      if (!parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE_STRING)) return TRUE;
      const std::string text = g_variant_get_string(parameters, nullptr);
      Command(msg::kStatus, reinterpret_cast<platform::WPARAM>(text.c_str()));
      return TRUE;
    }
    if (name == msg::kStartGame || name == msg::kTrayPopup) {
      const std::optional<std::u16string> text = PageText(parameters);
      Command(name == msg::kStartGame ? msg::kStartGame : msg::kTrayPopup,
              text ? reinterpret_cast<platform::WPARAM>(text->c_str()) : 0);
      return TRUE;
    }
    if (name == msg::kDialogs) {
      OpenChannel(message);
      return TRUE;
    }
    return FALSE;
  }

  // A fresh socket pair for the web process that asked: a new process after
  // a crash or a change of site asks again and gets its own.
  void OpenChannel(WebKitUserMessage* message) {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return;
    const int bufferSize = static_cast<int>(kMaxPacket * 2);
    for (int end : ends) {
      setsockopt(end, SOL_SOCKET, SO_SNDBUF, &bufferSize, sizeof bufferSize);
      setsockopt(end, SOL_SOCKET, SO_RCVBUF, &bufferSize, sizeof bufferSize);
    }
    GUnixFDList* fds = g_unix_fd_list_new_from_array(&ends[1], 1);  // takes the web process's end
    webkit_user_message_send_reply(message, webkit_user_message_new_with_fd_list(msg::kDialogs, nullptr, fds));
    g_object_unref(fds);
    auto* channel = new Channel{ends[0], this};
    channel->source = g_unix_fd_add_full(
        G_PRIORITY_DEFAULT, channel->fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
        [](gint, GIOCondition, gpointer data) -> gboolean { return Answer(static_cast<Channel*>(data)); }, channel,
        [](gpointer data) {
          auto* gone = static_cast<Channel*>(data);
          if (gone->bridge) std::erase(gone->bridge->channels, gone);
          close(gone->fd);
          delete gone;
        });
    channels.push_back(channel);
  }

  // One question from the web process, answered at once (the dialogs may run
  // a nested loop, but never wait for a web process).
  static gboolean Answer(Channel* channel) {
    std::string packet(kMaxPacket, '\0');
    const ssize_t n = recv(channel->fd, packet.data(), packet.size(), MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return G_SOURCE_CONTINUE;
    if (n <= 0 || !channel->bridge) return G_SOURCE_REMOVE;  // the web process is gone
    packet.resize(static_cast<std::size_t>(n));
    const std::optional<DialogQuestion> question = DecodeQuestion(packet);
    if (!question) return G_SOURCE_REMOVE;  // not our peer any more
    Impl& bridge = *channel->bridge;
    DialogAnswer answer;
    if (const auto* box = std::get_if<MessageBoxQuestion>(&*question)) {
      answer.button = bridge.dialogs.MessageBox(bridge.mainWindow, box->text, box->caption, box->flags);
    } else {
      platform::SaveFileRequest request = std::get<platform::SaveFileRequest>(*question);
      request.owner = bridge.mainWindow;
      answer.path = bridge.dialogs.SaveFile(request);
    }
    if (!channel->bridge) return G_SOURCE_REMOVE;  // the bridge went during the dialog
    ++channel->bridge->answered;
    const std::string reply = EncodeAnswer(answer);
    // The web process waits in its read: the buffer is empty. A dead one
    // makes this fail, and its hang-up ends the channel.
    send(channel->fd, reply.data(), reply.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    return G_SOURCE_CONTINUE;
  }
};

PageBridge::PageBridge(WebKitWebView* view, platform::WindowHandle mainWindow, platform::DialogService& dialogs)
    : impl_(std::make_unique<Impl>(view, mainWindow, dialogs)) {
  impl_->handler = g_signal_connect(
      view, "user-message-received",
      G_CALLBACK(+[](WebKitWebView*, WebKitUserMessage* message, gpointer data) -> gboolean {
        return static_cast<Impl*>(data)->Received(message);
      }),
      impl_.get());
}

PageBridge::~PageBridge() {
  // The window's end may have destroyed the view, and its handlers with it.
  if (g_signal_handler_is_connected(impl_->view, impl_->handler))
    g_signal_handler_disconnect(impl_->view, impl_->handler);
  for (Channel* channel : std::vector<Channel*>(impl_->channels)) {
    channel->bridge = nullptr;
    g_source_remove(channel->source);
  }
}

unsigned PageBridge::answered() const { return impl_->answered; }

}  // namespace balvek::webview
