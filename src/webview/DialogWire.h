#pragma once
// The synchronous questions of the web process (a message box, the save
// dialog) and their answers as packets of the socket pair between the two
// processes: one packet per question, one per answer (GVariant text).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/Dialogs.h"

namespace balvek::webview {

// Texts are cut to this many bytes, so every packet fits the socket's buffer.
inline constexpr std::size_t kMaxQuestionText = 16 * 1024;
inline constexpr std::size_t kMaxPacket = 64 * 1024;

struct MessageBoxQuestion {
  std::string text;
  std::string caption;
  std::uint32_t flags = 0;
};
using DialogQuestion = std::variant<MessageBoxQuestion, platform::SaveFileRequest>;

// A message box's button, or the save dialog's path (nothing: cancelled).
struct DialogAnswer {
  int button = 0;
  std::optional<std::string> path;
};

std::string EncodeQuestion(const DialogQuestion& question);
// Nothing for a packet that is not a well-formed question.
std::optional<DialogQuestion> DecodeQuestion(std::string_view packet);

std::string EncodeAnswer(const DialogAnswer& answer);
std::optional<DialogAnswer> DecodeAnswer(std::string_view packet);

}  // namespace balvek::webview
