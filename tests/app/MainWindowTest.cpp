/*
 * Drives MainWindow through messages sent and posted to its handle, with RecordingView standing in
 * for the widgets and RecordingDialogs catching message boxes. The tests cover several message
 * protocols: task pointers in lParam for attach, call and detach; named commands, with the name in
 * lParam and the argument in wParam; WM_COMMAND ids that navigate the web view by setting its
 * text; and game notices that are honoured only on the service's game pages. Every test binds the
 * current thread as the main thread before making a window.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <thread>

#include "app/HeadlessWindows.h"
#include "app/MainWindow.h"
#include "fakes/RecordingDialogs.h"
#include "fakes/ScopedEnv.h"
#include "fakes/TempDir.h"
#include "platform/Folders.h"
#include "platform/Settings.h"
#include "platform/Text.h"
#include "platform/Messages.h"
#include "script/Invoke.h"
#include "script/MainThreadTask.h"
#include "script/ScriptObject.h"

namespace balvek::app {
namespace {

using platform::LPARAM;

// Keeps every status, title and balloon it is given and counts Close calls. address plays the
// address box and document the page on show; tests set both.
class RecordingView final : public MainWindowView {
 public:
  void ShowStatus(std::string_view text) override { statuses.emplace_back(text); }
  void ShowPageStatus(std::string_view text) override { pageStatuses.emplace_back(text); }
  std::string Address() const override { return address; }
  void SetAddress(std::string_view text) override { address = text; }
  std::string DocumentAddress() const override { return document; }
  void SetTitle(std::string_view text) override { windowTitles.emplace_back(text); }
  void Close() override { ++closes; }
  void ShowBalloon(std::string_view text, std::string_view title) override {
    balloons.emplace_back(text);
    titles.emplace_back(title);
  }
  std::vector<std::string> statuses, pageStatuses, windowTitles;
  std::string address = "file:///page.html";
  std::string document = "file:///page.html";
  int closes = 0;
  std::vector<std::string> balloons, titles;
};

// An attachable task that counts its ticks and its life.
class Task final : public script::ScriptObject, public script::MainThreadTask {
 public:
  static script::Ref<Task> Create(bool* alive) { return script::Ref<Task>::Adopt(new Task(alive)); }
  void Tick() override { ++ticks; }
  void Stop() override { ++stops; }
  int ticks = 0;
  int stops = 0;

 protected:
  script::HRESULT InvokeMember(script::DISPID, std::uint16_t, script::DispParams&, script::Variant*) override {
    return script::DISP_E_MEMBERNOTFOUND;
  }

 private:
  // The constructor sets *alive to true and the destructor sets it to false, so tests can see when
  // the last reference has gone.
  explicit Task(bool* alive) : ScriptObject(kClass), alive_(alive) { *alive_ = true; }
  ~Task() override { *alive_ = false; }
  // The class has no members, so InvokeMember refuses every dispid.
  static inline const script::ScriptClass kClass{.name = "Task", .members = {}};
  bool* alive_;
};

// The cast only carries the pointer in lParam; no reference changes hands through it.
LPARAM AsParam(script::Dispatch* object) { return reinterpret_cast<LPARAM>(object); }

// Keeps pumping until the queue is empty, so messages posted while handling others are processed
// too.
void PumpUntilIdle() {
  while (platform::PendingMessages() > 0) platform::PumpMessages();
}

TEST(MainWindow, AttachCallDetach) {
  platform::BindMainThread();
  testing::RecordingDialogs dialogs;
  RecordingView view;
  MainWindow window(view);
  bool alive = false;
  // Detach leaves a raw pointer with one reference, owned by the test.
  Task* task = Task::Create(&alive).Detach();  // the test's reference, dropped below

  // Attaching gives the window's set its own reference. A second attach of the same task shows a
  // box and does not add another reference.
  platform::SendMessage(window.handle(), platform::WM__MAINTHREAD_ATTACH, 0, AsParam(task));
  EXPECT_TRUE(window.HasAttached());
  platform::SendMessage(window.handle(), platform::WM__MAINTHREAD_ATTACH, 0, AsParam(task));
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].text, "TICK ALREADY ATTACHED");
  EXPECT_EQ(task->Release(), 1u) << "the set holds exactly one reference";

  // The worker's calls and its final detach arrive in order on the main thread.
  std::thread worker([&] {
    // Messages posted from another thread wait in the queue; none of them runs until PumpUntilIdle
    // on the main thread.
    for (int i = 0; i < 3; ++i) platform::PostMessage(window.handle(), platform::WM__MAINTHREAD_CALL, 0, AsParam(task));
    platform::PostMessage(window.handle(), platform::WM__MAINTHREAD_DETACH, 0, AsParam(task));
  });
  worker.join();
  // The task is still alive after join because nothing has been pumped yet.
  EXPECT_TRUE(alive);
  PumpUntilIdle();
  EXPECT_FALSE(alive) << "the detach dropped the last reference after three ticks";
  EXPECT_FALSE(window.HasAttached());

  // A detach of a task no longer in the set shows the "DETACH UNKNOWN" box.
  platform::SendMessage(window.handle(), platform::WM__MAINTHREAD_DETACH, 0, AsParam(task));
  ASSERT_EQ(dialogs.boxes.size(), 2u);
  EXPECT_EQ(dialogs.boxes[1].text, "DETACH UNKNOWN");
}

TEST(MainWindow, TicksCounted) {
  platform::BindMainThread();
  RecordingView view;
  MainWindow window(view);
  bool alive = false;
  const script::Ref<Task> task = Task::Create(&alive);
  // A CALL ticks the task even though it was never attached; each message gives one Tick.
  platform::SendMessage(window.handle(), platform::WM__MAINTHREAD_CALL, 0, AsParam(task.get()));
  platform::SendMessage(window.handle(), platform::WM__MAINTHREAD_CALL, 0, AsParam(task.get()));
  EXPECT_EQ(task->ticks, 2);
}

// Destroying the window releases the tasks it held, which frees this one. A later PostMessage to
// the dead handle returns false, and no box is shown.
TEST(MainWindow, DestructionDropsAttachedAndLateMessagesDoNothing) {
  platform::BindMainThread();
  testing::RecordingDialogs dialogs;
  RecordingView view;
  bool alive = false;
  Task* task = Task::Create(&alive).Detach();
  platform::WindowHandle handle;
  {
    MainWindow window(view);
    handle = window.handle();
    platform::SendMessage(handle, platform::WM__MAINTHREAD_ATTACH, 0, AsParam(task));
    task->Release();
    EXPECT_TRUE(alive);
  }
  EXPECT_FALSE(alive);
  EXPECT_FALSE(platform::PostMessage(handle, platform::WM__MAINTHREAD_DETACH, 0, AsParam(task)));
  PumpUntilIdle();
  EXPECT_TRUE(dialogs.boxes.empty());
}

TEST(AttachedTasks, StopAllAsksEachAttachedTaskOnceAndKeepsItsReference) {
  platform::BindMainThread();
  bool aliveA = false, aliveB = false;
  const script::Ref<Task> a = Task::Create(&aliveA), b = Task::Create(&aliveB);
  AttachedTasks tasks;
  // AttachedTasks is used without a window. StopAll calls Stop once on each task but keeps their
  // references, so the set empties only when the detaches arrive.
  tasks.Handle(platform::kNoWindow, platform::WM__MAINTHREAD_ATTACH, AsParam(a.get()));
  tasks.Handle(platform::kNoWindow, platform::WM__MAINTHREAD_ATTACH, AsParam(b.get()));
  tasks.StopAll();
  EXPECT_EQ(a->stops, 1);
  EXPECT_EQ(b->stops, 1);
  // The tasks stay held until their workers detach.
  EXPECT_FALSE(tasks.empty());
  // Handle returns false for message kinds it does not own, leaving them to its caller.
  EXPECT_FALSE(tasks.Handle(platform::kNoWindow, platform::WM__NAMED_COMMAND, 0));
  tasks.Handle(platform::kNoWindow, platform::WM__MAINTHREAD_DETACH, AsParam(a.get()));
  tasks.Handle(platform::kNoWindow, platform::WM__MAINTHREAD_DETACH, AsParam(b.get()));
  EXPECT_TRUE(tasks.empty());
}

TEST(MainWindow, NamedCommands) {
  platform::BindMainThread();
  RecordingView view;
  MainWindow window(view);
  // A named command carries its name in lParam and its argument in wParam.
  const auto send = [&](const char* command, platform::WPARAM argument) {
    return platform::SendMessage(window.handle(), platform::WM__NAMED_COMMAND, argument,
                                 reinterpret_cast<LPARAM>(command));
  };
  send("STATUS", reinterpret_cast<platform::WPARAM>("Analyzing 1/2"));
  // Names are matched exactly, so "status" is ignored.
  send("status", reinterpret_cast<platform::WPARAM>("ignored: names are exact"));
  platform::SendMessage(window.handle(), platform::WM__NAMED_COMMAND, 0, 0);  // a null name is ignored
  EXPECT_EQ(view.statuses, std::vector<std::string>{"Analyzing 1/2"});

  // GETEXTERNAL: a new external object each time, bound to the web view,
  // whose startGame reaches this window.
  platform::Window webView(*static_cast<platform::MessageHandler*>(&window), window.handle());
  window.SetWebView(webView.handle());
  script::Dispatch* first = nullptr;
  script::Dispatch* second = nullptr;
  // GETEXTERNAL writes a new object, with a reference owned by the caller, into the pointer passed
  // in wParam and returns 0. Both objects are adopted so their references are dropped.
  EXPECT_EQ(send("GETEXTERNAL", reinterpret_cast<platform::WPARAM>(&first)), 0);
  send("GETEXTERNAL", reinterpret_cast<platform::WPARAM>(&second));
  ASSERT_NE(first, nullptr);
  EXPECT_NE(first, second);
  const auto owned = script::Ref<script::Dispatch>::Adopt(first);
  script::Ref<script::Dispatch>::Adopt(second);

  script::Variant text = script::Variant::String(u"2026010112gm-0009");
  script::DispParams one{&text, nullptr, 1, 0};
  EXPECT_EQ(script::CallByName(owned.get(), u"startGame", one, nullptr), script::S_OK);
  script::DispParams none;
  EXPECT_EQ(script::CallByName(owned.get(), u"trayPopup", none, nullptr), script::S_OK);
  // Not a game page: both are refused with the same notice.
  EXPECT_EQ(view.balloons, (std::vector<std::string>{"このURLからは利用できません", "このURLからは利用できません"}));
}

// A web view that keeps the texts it is given (its navigation entry).
class TextWindow final : public platform::MessageHandler {
 public:
  explicit TextWindow(platform::WindowHandle parent) : window_(*this, parent) {}
  platform::WindowHandle handle() const { return window_.handle(); }
  platform::LRESULT HandleMessage(platform::WindowHandle, std::uint32_t message, platform::WPARAM,
                                  platform::LPARAM lParam) override {
    // WM_SETTEXT carries the text in lParam; it is kept as the navigation entry.
    if (message == platform::WM_SETTEXT) texts.emplace_back(reinterpret_cast<const char*>(lParam));
    return 0;
  }
  std::vector<std::string> texts;

 private:
  platform::Window window_;
};

TEST(MainWindow, CommandsNavigateTheWebViewAndClose) {
  platform::BindMainThread();
  testing::TempDir dir;
  // The game page address is built from this host, and SCRIPT_HOME is read from ./config.ini.
  testing::ScopedEnv host("BALVEK_SERVICE_HOST", "games.test:8080");
  testing::RecordingDialogs dialogs;
  platform::SettingsFile(dir / "config.ini").Write("STATUS", "SCRIPT_HOME", "http://home.test/s/");
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());  // "./config.ini" holds the homes
  RecordingView view;
  // A 300-character address: command 1 navigates to it cut to 259 characters.
  view.address = std::string(300, 'a');
  MainWindow window(view);
  TextWindow webView(window.handle());
  window.SetWebView(webView.handle());
  const auto command = [&](platform::WPARAM id) { platform::SendMessage(window.handle(), platform::WM_COMMAND, id, 0); };

  // Only the low 16 bits name the command.
  for (platform::WPARAM id : {1u, 4006u, 4007u, 0x10000u + 4008u, 4009u, 4010u, 4099u}) command(id);
  // The ids give, in order: 1 the address box, 4006 back, 4007 forward, 4008 (with high bits set)
  // the script home, 4009 the game page built from the host, and 4010 refresh. 4099 sets no text,
  // so seven ids give six texts.
  EXPECT_EQ(webView.texts, (std::vector<std::string>{std::string(259, 'a'), "about:gobackward", "about:goforward",
                                                     "http://home.test/s/", "http://games.test:8080/0/",
                                                     "about:refresh"}));
  // 4011 shows a box with an empty caption and navigates nowhere.
  command(4011);
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].text, "未作成");
  EXPECT_EQ(dialogs.boxes[0].caption, "");

  // Cancel and 0xE141 post the close message: the window closes when the loop takes it.
  command(2);
  // Each close command posts a message rather than closing at once, so Close runs only when the
  // queue is pumped: twice.
  command(0xE141);
  EXPECT_EQ(view.closes, 0);
  PumpUntilIdle();
  EXPECT_EQ(view.closes, 2);
  std::filesystem::current_path(before);
}

// The web view's notices: the address box follows the page and the status
// bar's left part is cleared, the title is cut to 63 bytes without splitting
// a character, the page status text may be null, and nothing is cancelled.
TEST(MainWindow, BrowserNotices) {
  platform::BindMainThread();
  RecordingView view;
  MainWindow window(view);
  const auto send = [&](const char* command, const char* text) {
    return platform::SendMessage(window.handle(), platform::WM__NAMED_COMMAND, reinterpret_cast<platform::WPARAM>(text),
                                 reinterpret_cast<LPARAM>(command));
  };
  send("STATUS", "Analyzing 3/9");
  // BEFORENAVIGATE returns 0, so the navigation goes ahead.
  EXPECT_EQ(send("DISPID_BEFORENAVIGATE", "http://x.test/next"), 0);
  // NAVIGATECOMPLETE copies the address into the box and appends an empty status, which clears the
  // status bar.
  send("DISPID_NAVIGATECOMPLETE", "http://x.test/next");
  EXPECT_EQ(view.address, "http://x.test/next");
  EXPECT_EQ(view.statuses, (std::vector<std::string>{"Analyzing 3/9", ""}));

  // 62 single-byte characters plus a three-byte character would end at byte 65, past 63, so the
  // whole character is dropped and 62 bytes remain. 100 'u' characters are cut to 63.
  const std::string title = std::string(62, 't') + "牌";  // the character would end at byte 65
  send("DISPID_TITLECHANGE", title.c_str());
  send("DISPID_TITLECHANGE", std::string(100, 'u').c_str());
  EXPECT_EQ(view.windowTitles, (std::vector<std::string>{std::string(62, 't'), std::string(63, 'u')}));

  send("DISPID_STATUSTEXTCHANGE", "http://x.test/link");
  // A null status text is shown as an empty string.
  send("DISPID_STATUSTEXTCHANGE", nullptr);
  EXPECT_EQ(view.pageStatuses, (std::vector<std::string>{"http://x.test/link", ""}));
  EXPECT_EQ(send("DISPID_DOCUMENTCOMPLETE", nullptr), 0);
}

// The game notices on the service's game pages: startGame records a
// placeholder for the game's record and says so; trayPopup shows the text.
// The address box and the document on show must both be game pages; only
// the address box's refusal says so, and only record names become files.
TEST(MainWindow, GameNoticesOnGamePagesOnly) {
  platform::BindMainThread();
  testing::TempDir dir;
  testing::ScopedEnv host("BALVEK_SERVICE_HOST", "games.test:8080");
  // The records folder is named in ./config.ini under LOG PATH, and only record names become files
  // in it.
  const std::string records = dir / "records";
  platform::CreateFolder(records);
  platform::SettingsFile(dir / "config.ini").Write("LOG", "PATH", records);
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());  // "./config.ini" names the record folder

  RecordingView view;
  MainWindow window(view);
  const auto send = [&](const char* command, const char16_t* text) {
    platform::SendMessage(window.handle(), platform::WM__NAMED_COMMAND, reinterpret_cast<platform::WPARAM>(text),
                          reinterpret_cast<LPARAM>(command));
  };
  const std::string id = "2011010512gm-0009-0000-0123abcd&tw=1";
  const std::string game = "http://games.test:8080/0/";
  struct Case {
    std::string address;
    std::string document;  // "" for the address itself
    const char* command;
    std::u16string text;
    bool hasText;
    std::string balloon;  // "" for none
  };
  const std::string longText(300, 'x');
  // Cases in order: on a game page, a record name gives a balloon and a file, and no text gives
  // only the start notice. Another path, or the host in different case, is refused. trayPopup
  // shows its text, nothing for null text, and cuts long text to 255 characters. When the document
  // is not a game page there is no balloon at all. Malformed names (a backslash, a newline, a
  // direction mark, or no record form) give no balloon.
  const Case cases[] = {
      {game + "?lobby=1", "", "STARTGAME", platform::Utf8ToUtf16(id), true, "牌譜情報を記録しました\r\n" + id},
      {game, "", "STARTGAME", u"", false, "対局開始"},
      {"http://games.test:8080/1/script/", "", "STARTGAME", u"2011010600gm-0009-0000-0000ffff&tw=0", true,
       "このURLからは利用できません"},
      {"http://GAMES.test:8080/0/", "", "TRAYPOPUP", u"hello", true, "このURLからは利用できません"},
      {game, "", "TRAYPOPUP", u"お知らせ", true, "お知らせ"},
      {game, "", "TRAYPOPUP", u"", false, ""},
      {game, "", "TRAYPOPUP", platform::Utf8ToUtf16(longText), true, longText.substr(0, 255)},
      // The player types the game page's address over another page.
      {game, "http://127.0.0.1:9/0/", "STARTGAME", u"2011010601gm-0009-0000-0000ffff&tw=0", true, ""},
      {game, "http://games.test:8080/1/script/", "TRAYPOPUP", u"hello", true, ""},
      {game, "", "STARTGAME", u"2011010602gm-0009-0000-0000fff\\&tw=0", true, ""},
      {game, "", "STARTGAME", u"2011010603gm-0009-0000-0000fff\n&tw=0", true, ""},
      {game, "", "STARTGAME", u"2011010604gm-0009-0000-000\u200Fffff&tw=0", true, ""},
      {game, "", "STARTGAME", u"addrbox-15", true, ""},
  };
  // Each case sets the address and the document afresh and clears earlier balloons, so only this
  // case's balloon is compared.
  for (const Case& c : cases) {
    view.address = c.address;
    view.document = c.document.empty() ? c.address : c.document;
    view.balloons.clear();
    send(c.command, c.hasText ? c.text.c_str() : nullptr);
    EXPECT_EQ(view.balloons, c.balloon.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.balloon})
        << c.address << " " << view.document << " " << c.command;
  }
  // Balloons carry the title BALVEK.
  EXPECT_EQ(view.titles.back(), "BALVEK");
  std::vector<std::string> made;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(records))
    if (entry.is_regular_file()) made.push_back(entry.path().string());
  // Only the first case writes a file. It goes under log/, in a folder named by the first six
  // characters of the record name, and is named as the whole record name plus .mjlog. It is empty.
  const std::string placeholder = records + "/log/201101/" + id + ".mjlog";
  EXPECT_EQ(made, std::vector<std::string>{placeholder});
  EXPECT_EQ(std::filesystem::file_size(placeholder), 0u);
  std::filesystem::current_path(before);
}

// HeadlessWebView answers GETSCRIPT with the page's script object and a reference the caller
// adopts. The page script multiplies the VERSION answer by 100, and GetIntProperty must read 103
// back from it.
TEST(HeadlessWebView, GetScriptGivesThePageWithAReference) {
  platform::BindMainThread();
  RecordingView view;
  MainWindow window(view);
  webview::ScriptContext page;
  HeadlessWebView webView(window.handle(), page);
  window.SetWebView(webView.handle());
  const auto result = platform::SendMessage(webView.handle(), platform::WM__NAMED_COMMAND, 0,
                                            reinterpret_cast<LPARAM>("GETSCRIPT"));
  const auto script = script::Ref<script::Dispatch>::Adopt(reinterpret_cast<script::Dispatch*>(result));
  ASSERT_TRUE(script);
  page.Evaluate("var answer = window.external.mjCommand('VERSION') * 100;", "page.js");
  EXPECT_EQ(script::GetIntProperty(script.get(), u"answer", 0), 103);
}

}  // namespace
}  // namespace balvek::app

namespace balvek::app {
namespace {

// With quiet set, statuses are not written; otherwise each status becomes one line on the given
// stream.
TEST(ConsoleMainWindowView, StatusTextsGoToTheErrorStreamUnlessQuiet) {
  std::ostringstream loud, quiet;
  ConsoleMainWindowView(loud, false, "file:///x.js").ShowStatus("Analyzing 1/3");
  ConsoleMainWindowView(quiet, true, "file:///x.js").ShowStatus("Analyzing 1/3");
  EXPECT_EQ(loud.str(), "Analyzing 1/3\n");
  EXPECT_EQ(quiet.str(), "");
}

// Balloons are printed even when quiet, as "[title] text" with CRLF turned into a newline. Address
// returns the address passed to the constructor.
TEST(ConsoleMainWindowView, BalloonsArePrintedLines) {
  std::ostringstream err;
  ConsoleMainWindowView view(err, true, "http://x/0/");
  view.ShowBalloon("牌譜情報を記録しました\r\nid", "BALVEK");
  EXPECT_EQ(err.str(), "[BALVEK] 牌譜情報を記録しました\nid\n");
  EXPECT_EQ(view.Address(), "http://x/0/");
}

}  // namespace
}  // namespace balvek::app
