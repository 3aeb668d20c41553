#include "webview/DialogForwarder.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "webview/DialogWire.h"

namespace balvek::webview {
namespace {

// The UI end of a socket pair, answering on its own thread as the UI's main
// loop would: one question packet in, one answer packet out.
class FakeUiEnd {
 public:
  FakeUiEnd() {
    int ends[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends), 0);
    ui_ = ends[0];
    page_ = ends[1];
  }
  ~FakeUiEnd() {
    Join();
    if (ui_ >= 0) close(ui_);
  }
  void Join() {
    if (thread_.joinable()) thread_.join();
  }
  int TakePageEnd() { return std::exchange(page_, -1); }

  // Answers one question with `answer`, keeping what was asked.
  void AnswerOnce(DialogAnswer answer) {
    thread_ = std::thread([this, answer] {
      std::string packet(kMaxPacket, '\0');
      const ssize_t n = recv(ui_, packet.data(), packet.size(), 0);
      if (n <= 0) return;
      packet.resize(static_cast<std::size_t>(n));
      asked = DecodeQuestion(packet);
      const std::string reply = EncodeAnswer(answer);
      send(ui_, reply.data(), reply.size(), MSG_NOSIGNAL);
    });
  }
  // The UI process goes away after reading the question, without answering.
  void HangUpAfterQuestion() {
    thread_ = std::thread([this] {
      char byte[kMaxPacket];
      recv(ui_, byte, sizeof byte, 0);
      close(std::exchange(ui_, -1));
    });
  }

  std::optional<DialogQuestion> asked;

 private:
  int ui_ = -1, page_ = -1;
  std::thread thread_;
};

TEST(DialogForwarder, MessageBoxIsAskedAndAnsweredAcrossTheSocket) {
  FakeUiEnd ui;
  DialogForwarder forwarder;
  forwarder.SetChannel(ui.TakePageEnd());
  ui.AnswerOnce({platform::IDNO, std::nullopt});
  EXPECT_EQ(forwarder.MessageBox(platform::kNoWindow, "様子 text", "cap", platform::MB_YESNO | platform::MB_ICONQUESTION),
            platform::IDNO);
  ui.Join();
  ASSERT_TRUE(ui.asked);
  const auto& asked = std::get<MessageBoxQuestion>(*ui.asked);
  EXPECT_EQ(asked.text, "様子 text");
  EXPECT_EQ(asked.caption, "cap");
  EXPECT_EQ(asked.flags, platform::MB_YESNO | platform::MB_ICONQUESTION);
}

TEST(DialogForwarder, SaveDialogCarriesItsSettingsAndAnyPathBytes) {
  FakeUiEnd ui;
  DialogForwarder forwarder;
  forwarder.SetChannel(ui.TakePageEnd());
  const std::string latin1Path = "/tmp/caf\xe9.txt";  // not UTF-8: file names are bytes
  ui.AnswerOnce({0, latin1Path});
  platform::SaveFileRequest request;
  request.title = "Save";
  request.filters = {{"Text File(*.txt)", "*.txt"}, {"HTML File(*.html)", "*.html"}, {"All(*.*)", "*.*"}};
  request.selected_filter = 1;
  request.default_extension = "html";
  request.refuse_read_only = false;
  EXPECT_EQ(forwarder.SaveFile(request), latin1Path);
  ui.Join();
  ASSERT_TRUE(ui.asked);
  const auto& asked = std::get<platform::SaveFileRequest>(*ui.asked);
  EXPECT_EQ(asked.title, "Save");
  ASSERT_EQ(asked.filters.size(), 3u);
  EXPECT_EQ(asked.filters[1].pattern, "*.html");
  EXPECT_EQ(asked.selected_filter, 1u);
  EXPECT_EQ(asked.default_extension, "html");
  EXPECT_TRUE(asked.overwrite_prompt);
  EXPECT_FALSE(asked.refuse_read_only);
}

// A UI process that is gone never leaves the page waiting: the box gets its
// default button, the save dialog counts as cancelled, and later questions
// do not try the dead channel again.
TEST(DialogForwarder, AGoneUiProcessAnswersAsAClosedDialog) {
  FakeUiEnd ui;
  DialogForwarder forwarder;
  forwarder.SetChannel(ui.TakePageEnd());
  ui.HangUpAfterQuestion();
  EXPECT_EQ(forwarder.MessageBox(platform::kNoWindow, "x", "", platform::MB_OKCANCEL | platform::MB_DEFBUTTON2),
            platform::IDCANCEL);
  EXPECT_FALSE(forwarder.HasChannel());
  EXPECT_EQ(forwarder.SaveFile({}), std::nullopt);
  DialogForwarder never;
  EXPECT_EQ(never.MessageBox(platform::kNoWindow, "x", "", platform::MB_OK), platform::IDOK);
}

TEST(DialogWire, PacketsRoundTripAndMalformedOnesAreRefused) {
  // Texts are cut to fit a packet, at a character boundary, as valid UTF-8.
  const std::string longText = std::string(kMaxQuestionText - 1, 'a') + "\xe3\x81\x82" + "tail";
  const auto box = DecodeQuestion(EncodeQuestion(MessageBoxQuestion{longText + "\xff", "c", 7}));
  ASSERT_TRUE(box);
  const auto& question = std::get<MessageBoxQuestion>(*box);
  EXPECT_EQ(question.text, std::string(kMaxQuestionText - 1, 'a'));
  EXPECT_EQ(question.flags, 7u);
  EXPECT_LE(EncodeQuestion(MessageBoxQuestion{std::string(10 * kMaxPacket, 'x'), std::string(10 * kMaxPacket, 'y'), 0})
                .size(),
            kMaxPacket);

  for (const std::string& bad : {std::string(), std::string("garbage"), EncodeAnswer({1, std::nullopt})})
    EXPECT_FALSE(DecodeQuestion(bad)) << bad.size();
  EXPECT_FALSE(DecodeAnswer(EncodeQuestion(MessageBoxQuestion{"t", "c", 0})));
  const auto cancelled = DecodeAnswer(EncodeAnswer({0, std::nullopt}));
  ASSERT_TRUE(cancelled);
  EXPECT_FALSE(cancelled->path);
  const auto empty = DecodeAnswer(EncodeAnswer({0, std::string()}));
  ASSERT_TRUE(empty && empty->path);
  EXPECT_EQ(*empty->path, "");
}

}  // namespace
}  // namespace balvek::webview
