/*
 * Turns each dialog call of the web process into one question packet on the socket and one
 * blocking read for the answer packet. Any failure to send, receive or decode ends in the answer a
 * closed dialog gives.
 */
#include "webview/DialogForwarder.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "webview/DialogWire.h"

namespace balvek::webview {

DialogForwarder::~DialogForwarder() { SetChannel(-1); }

void DialogForwarder::SetChannel(int fd) {
  // The destructor calls this with -1, so an owned end is closed both when it is replaced and on
  // destruction.
  if (fd_ >= 0) close(fd_);
  fd_ = fd;
}

std::optional<std::string> DialogForwarder::Ask(const std::string& question) {
  if (fd_ < 0) return std::nullopt;
  ssize_t n;
  do n = send(fd_, question.data(), question.size(), MSG_NOSIGNAL);
  while (n < 0 && errno == EINTR);
  // Anything short of the whole question counts as a lost channel: the channel is closed and no
  // answer is read.
  if (n != static_cast<ssize_t>(question.size())) {
    SetChannel(-1);
    return std::nullopt;
  }
  // The buffer is sized to kMaxPacket for the receive, then cut to the n bytes that arrived.
  std::string answer(kMaxPacket, '\0');
  do n = recv(fd_, answer.data(), answer.size(), 0);
  while (n < 0 && errno == EINTR);
  if (n <= 0) {  // the UI process is gone
    SetChannel(-1);
    return std::nullopt;
  }
  answer.resize(static_cast<std::size_t>(n));
  return answer;
}

int DialogForwarder::MessageBox(platform::WindowHandle, std::string_view text, std::string_view caption,
                                std::uint32_t flags) {
  const std::optional<std::string> packet =
      Ask(EncodeQuestion(MessageBoxQuestion{std::string(text), std::string(caption), flags}));
  const std::optional<DialogAnswer> answer = packet ? DecodeAnswer(*packet) : std::nullopt;
  // A packet that fails to decode is handled like a lost channel: the result is the default button
  // of `flags`.
  return answer ? answer->button : platform::DefaultAnswer(flags);
}

std::optional<std::string> DialogForwarder::SaveFile(const platform::SaveFileRequest& request) {
  const std::optional<std::string> packet = Ask(EncodeQuestion(request));
  const std::optional<DialogAnswer> answer = packet ? DecodeAnswer(*packet) : std::nullopt;
  return answer ? answer->path : std::nullopt;
}

}  // namespace balvek::webview
