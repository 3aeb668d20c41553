// The page boundary with a real web view: the web process's extension gives
// each document its window.external, runs the analyzer, and asks its
// questions of the UI side, which relays them to the main window's
// switchboard and the dialog service.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>

#include "analysis/LogAnaCache.h"
#include "fakes/DebugLogListener.h"
#include "page/PageHarness.h"

namespace balvek::test {
namespace {

// A minimal document served at two paths, so a test can move from one document to another of the
// same origin.
const char kPage[] = "<!doctype html><title>page</title><p>page</p>";

class PageTest : public ::testing::Test {
 protected:
  // Both paths are registered before any test loads a page, so every test can go back and forth
  // between a.html and b.html.
  PageTest() {
    page.server.Add("/0/a.html", kPage);
    page.server.Add("/0/b.html", kPage);
  }

  // All statuses the main view ever got, one per line, used as the failure message so a wait that
  // times out shows what did arrive.
  std::string Statuses() const {
    std::string all;
    for (const std::string& s : page.mainView.statuses) all += s + "\n";
    return all;
  }

  // Matches a whole status anywhere in the history, not only the last one, and ignores order;
  // statuses are cleared only where a test does so itself.
  bool StatusSeen(const std::string& text) const {
    for (const std::string& s : page.mainView.statuses)
      if (s == text) return true;
    return false;
  }

  PageHarness page;
};

// Reads the whole file as bytes; a file that cannot be opened gives an empty string, so the
// comparison fails instead of throwing.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A run over the record folder whose callbacks count, and store each record's
// name in the cache; `slow` ms of busy work in OnLogBegin keep it running.
std::string StartAnalysis(int slowMs, const std::string& extra = "") {
  // Every callback counts its calls, then runs `extra` at the end of its body. OnEnumLog returns
  // true before `extra`, so an extra throw reaches every callback except OnEnumLog. The script
  // returns right after analyze(o), so callers wait on statuses or page state. For example,
  // StartAnalysis(40) spins 40 ms in each OnLogBegin, so 60 records keep a run busy for at least
  // 2.4 s.
  return "var a = window.external.mjCommand('CREATEINSTANCE::LOGANA1.0');"
         "window.analyzer = a; window.stored = []; window.counts = {}; window.finished = false;"
         "var names = ['OnAnalyzeBegin','OnEnumLog','OnLogBegin','OnSceneBegin','OnTsumo','OnDahai','OnNaki',"
         "'OnDora','OnReach','OnAgari','OnRyuukyoku','OnSceneEnd','OnLogEnd','OnAnalyzeEnd'];"
         "var o = { Array: Array }; var current = '';"
         "names.forEach(function (n) { o[n] = function (x) {"
         "  window.counts[n] = (window.counts[n] || 0) + 1;"
         "  if (n === 'OnEnumLog') return true;"
         "  if (n === 'OnLogBegin') { current = x.filetw; var t = Date.now(); while (Date.now() - t < " +
         std::to_string(slowMs) +
         ") {} }"
         "  if (n === 'OnLogEnd') { a.cache.set(current, 'v:' + current); window.stored.push(current); }"
         "  if (n === 'OnAnalyzeEnd') window.finished = true;" +
         extra + "}; });"
                 "a.analyze(o); return 'started';";
}

TEST_F(PageTest, EachDocumentGetsItsOwnExternalOnItsFirstRead) {
  // Created before the first load so the web process started by it sends to this listener's port,
  // and earlier lines are dropped.
  balvek::testing::DebugLogListener log;
  ASSERT_TRUE(page.Load(page.server.Url("/0/a.html")));
  EXPECT_EQ(page.Run("var e = window.external; return [typeof e, e === window.external, "
                     "e.mjCommand('VERSION') === 1.03];"),
            "[\"object\",true,true]");
  ASSERT_TRUE(page.Load(page.server.Url("/0/b.html")));
  EXPECT_EQ(page.Run("return 1;"), "1");  // a document that never reads it
  ASSERT_TRUE(page.Load(page.server.Url("/0/a.html")));
  EXPECT_EQ(page.Run("return typeof window.external.mjCalcSyanten34;"), "\"function\"");
  // Counts exact lines, CR LF included, because each datagram arrives as one whole line.
  const auto constructed = [&] {
    int n = 0;
    for (const std::string& line : log.Lines()) n += line == "IDispatchBrowserExternalImpl Construct\r\n";
    return n;
  };
  // Log lines come from the web process asynchronously; the wait covers the delay, and the next
  // check rules out a third construction.
  EXPECT_TRUE(page.WaitUntil([&] { return constructed() >= 2; }, std::chrono::seconds(5)));
  EXPECT_EQ(constructed(), 2) << "one per document that read it, none for the one that did not";
}

// Only a main-frame document of the service's origin gets window.external:
// not the same server under another name, not a data: or about:blank
// document, not a subframe even of the service's own page; the service's
// next document gets it again.
TEST_F(PageTest, OnlyMainFramesOfTheServicesOriginHaveExternal) {
  // The text after the colon of the server's host, so the same server can be reached as localhost,
  // which counts as another host.
  const std::string port = page.server.host().substr(page.server.host().find(':') + 1);
  page.server.Add("/0/framed.html", "<!doctype html><iframe src='/0/b.html'></iframe>");
  // '-' stands for a document with no frames; otherwise the second value is the type of frame 0's
  // external.
  const char* kTypes = "return [typeof window.external, window.frames.length ? typeof frames[0].external : '-'];";
  const struct {
    std::string address;
    const char* types;
  } cases[] = {
      {page.server.Url("/0/a.html"), R"(["object","-"])"},
      {"http://localhost:" + port + "/0/a.html", R"(["undefined","-"])"},
      {page.server.Url("/0/framed.html"), R"(["object","undefined"])"},
      {"data:text/html,<p>data", R"(["undefined","-"])"},
      {"about:blank", R"(["undefined","-"])"},
      {page.server.Url("/0/b.html"), R"(["object","-"])"},
  };
  // The rows run in order on one view, so the last row also shows that the service's page gets
  // external again after data: and about:blank documents.
  for (const auto& c : cases) {
    ASSERT_TRUE(page.Load(c.address)) << c.address;
    EXPECT_EQ(page.Run(kTypes), c.types) << c.address;
  }
}

TEST_F(PageTest, EveryMemberOfWindowExternalFromAPage) {
  ASSERT_TRUE(page.Load(page.server.Url("/0/a.html")));
  // status() turns a thrown error into its number as unsigned hex, and an undefined result into
  // the string 'undefined', so each result fits in one JSON array.
  const std::string result = page.Run(R"(
    var e = window.external, r = [];
    function status(f) { try { var v = f(); return v === undefined ? 'undefined' : v; }
                         catch (x) { return (x.number >>> 0).toString(16); } }
    r.push(status(function () { return e.mjCommand('VERSION'); }));
    r.push(status(function () { return e.mjCommand('version'); }));
    r.push(status(function () { return e.mjCommand(5); }));
    r.push(status(function () { return e.mjCommand(); }));
    r.push(typeof e.mjCommand('CREATEINSTANCE::LOGANA1.0').analyze);
    r.push(e.mjCommand('CREATEINSTANCE::FILE1.0') !== e.mjCommand('x', 'CREATEINSTANCE::FILE1.0'));
    var ready = [0, 4, 8, 12, 16, 20, 24, 28, 32, 36, 40, 44, 48];
    r.push(e.mjCalcSyanten14(ready));
    r.push(e.mjCalcSyanten14.apply(e, ready.concat([49])));
    r.push(status(function () { return e.mjCalcSyanten14(1.5); }));
    r.push(e.mjCalcSyanten34([1,1,1,1,1,1,1,1,1, 1,1,1,1,0,0,0,0,0, 0,0,0,0,0,0,0,0,0, 0,0,0,0,0,0,0]));
    r.push(status(function () { return e.startGame('2024010112gm-0009-0000-deadbeef&tw=0'); }));
    r.push(status(function () { return e.startGame('2024010112gm-0009-0000-deadbeef'); }));  // no record name
    r.push(status(function () { return e.startGame(); }));
    r.push(status(function () { return e.startGame(1, 'two', {}); }));
    r.push(status(function () { return e.trayPopup('hello ' + String.fromCharCode(0x724c)); }));
    r.push(status(function () { return e.trayPopup({}); }));
    return r;)");
  // VERSION gives 1.03, while other spellings, a number or no argument throw. Two FILE instances
  // are different objects. The 13 ids in `ready` give syanten 0, and 14 ids give -1. Every
  // startGame and trayPopup call returns undefined, even with odd arguments.
  EXPECT_EQ(result,
            "[1.03,\"80020003\",\"80020003\",\"80020003\",\"function\",true,0,-1,\"80020005\",0,"
            "\"undefined\",\"undefined\",\"undefined\",\"undefined\",\"undefined\",\"undefined\"]");
  // Every request reached the main window before the page's call returned.
  EXPECT_EQ(page.mainView.balloons,
            (std::vector<std::string>{"牌譜情報を記録しました\r\n2024010112gm-0009-0000-deadbeef&tw=0", "対局開始",
                                      "対局開始", "hello 牌"}));
  // The balloons list ends with the hello text, so trayPopup({}) showed no balloon.
  EXPECT_FALSE(page.mainWindow->HasAttached()) << "the analyzer lives in the web process";
}

TEST_F(PageTest, AnalysisRunsInTheWebProcessAndItsStatusReachesTheWindow) {
  MakeRecords(page.records, 6, 3);
  ASSERT_TRUE(page.Load(page.server.Url("/0/a.html")));
  // The script returns before the run ends, so the test waits for the "done" status.
  ASSERT_EQ(page.Run(StartAnalysis(0)), "\"started\"");
  ASSERT_TRUE(page.WaitUntil([&] { return StatusSeen("done"); })) << Statuses();
  // Progress counts from 0, so six records show 0/6 up to 5/6.
  EXPECT_TRUE(StatusSeen("Analyzing 0/6"));
  EXPECT_TRUE(StatusSeen("Analyzing 5/6"));
  // Each record passes OnLogBegin and OnLogEnd once, and its store line runs once per record.
  EXPECT_EQ(page.Run("return [window.finished, window.counts.OnLogBegin, window.counts.OnLogEnd, "
                     "window.counts.OnTsumo > 100, window.stored.length];"),
            "[true,6,6,true,6]");
  // The run saved the page's results.
  analysis::LogAnaCache saved("00.dat");
  saved.Load();
  EXPECT_EQ(saved.size(), 6u);
}

TEST_F(PageTest, MessageBoxesAndTheSaveDialogAreAnsweredThroughTheSocketPair) {
  ASSERT_TRUE(page.Load(page.server.Url("/0/a.html")));
  const std::string target = page.home / "saved.txt";
  // The first save dialog answers with the target, and the second is cancelled.
  page.dialogs.ScriptSavePaths({target, std::nullopt});
  // Each open call with a first argument other than 'default' shows a message box and throws. The
  // first 'default' call saves to the target and returns true; the second is cancelled and returns
  // false.
  const std::string result = page.Run(R"(
    var f = window.external.mjCommand('CREATEINSTANCE::FILE1.0'), r = [];
    try { f.open('not default', '.txt'); } catch (x) { r.push((x.number >>> 0).toString(16)); }
    r.push(f.open('default', '.html', 'Save the statistics'));
    f.write('a'); f.write('b'); f.close();
    r.push(f.open('default', '.txt'));
    for (var i = 0; i < 50; ++i) try { f.open('box ' + i, '.txt'); } catch (x) {}
    return r;)");
  EXPECT_EQ(result, "[\"80070057\",true,false]");
  EXPECT_EQ(ReadFile(target), "ab");
  // 51 boxes: one for 'not default' and 50 from the loop, in order.
  ASSERT_EQ(page.dialogs.boxes.size(), 51u);
  EXPECT_EQ(page.dialogs.boxes[0].text, "not default");
  EXPECT_EQ(page.dialogs.boxes[50].text, "box 49");
  EXPECT_EQ(page.dialogs.boxes[0].owner, page.mainWindow->handle());
  ASSERT_EQ(page.dialogs.saves.size(), 2u);
  EXPECT_EQ(page.dialogs.saves[0].title, "Save the statistics");
  EXPECT_EQ(page.dialogs.saves[0].selected_filter, 1u);
  EXPECT_EQ(page.dialogs.saves[0].default_extension, "html");
  EXPECT_EQ(page.dialogs.saves[0].owner, page.mainWindow->handle());
  // 53 answers: 51 message boxes plus 2 save dialogs, all carried over the bridge.
  EXPECT_EQ(page.bridge->answered(), 53u);
}

// The same server under another name is another host: no header there.
TEST_F(PageTest, EveryRequestToTheServiceCarriesTheClientHeaderAndNoOtherDoes) {
  const std::string elsewhere = "http://localhost:" + page.server.host().substr(page.server.host().find(':') + 1);
  // The page loads a script, a same-origin frame and a frame under the other name, then fetches
  // once on each name. Requests reach one server either way.
  page.server.Add("/0/with.html",
                  "<!doctype html><script src='/0/s.js'></script><iframe src='/0/b.html'></iframe>"
                  "<iframe src='" + elsewhere + "/0/a.html'></iframe>"
                  "<script>fetch('/0/fetched').catch(function () {});"
                  "fetch('" + elsewhere + "/0/other', {mode: 'no-cors'}).catch(function () {});</script>");
  page.server.Add("/0/s.js", "var loaded = 1;");
  ASSERT_TRUE(page.Load(page.server.Url("/0/with.html")));
  // Returns the first raw request whose request line is GET of `path`, or an empty string. Only
  // the path is matched, which works because here a.html and /0/other are requested only through
  // the other name.
  const auto seen = [&](const std::string& path) {
    for (const std::string& request : page.server.Requests())
      if (request.starts_with("GET " + path + " ")) return request;
    return std::string();
  };
  ASSERT_TRUE(page.WaitUntil([&] { return !seen("/0/fetched").empty() && !seen("/0/other").empty() &&
                                          !seen("/0/a.html").empty(); },
                              std::chrono::seconds(10)));
  // CR LF on both sides means the header must be a whole line with exactly that value.
  for (const char* path : {"/0/with.html", "/0/s.js", "/0/b.html", "/0/fetched"})
    EXPECT_NE(seen(path).find("\r\nBalvek-Client-Type: default\r\n"), std::string::npos) << path << "\n" << seen(path);
  for (const char* path : {"/0/a.html", "/0/other"})
    EXPECT_EQ(seen(path).find("Balvek-Client-Type"), std::string::npos) << path << "\n" << seen(path);
}

// A page that throws in every callback, calls members wrongly, and leaves in
// the middle of a run: the UI goes on, and the run ends with its page.
TEST_F(PageTest, AHostilePageNeitherStopsTheClientNorOutlivesItsDocument) {
  MakeRecords(page.records, 40, 5);
  ASSERT_TRUE(page.Load(page.server.Url("/0/a.html")));
  // Every callback except OnAnalyzeBegin and OnEnumLog throws, so the run stops at its first
  // record.
  ASSERT_EQ(page.Run(StartAnalysis(0, "if (n !== 'OnAnalyzeBegin') throw new Error('page bug in ' + n);")), "\"started\"");
  // The first exception ends the run; the page and the client go on.
  ASSERT_TRUE(page.WaitUntil([&] {
    return !page.mainView.statuses.empty() && page.mainView.statuses.back().starts_with("ERROR(3) hr=80020009 ");
  })) << Statuses();
  // The same page can start a new run after the failed one, and that run reaches all 40 records.
  ASSERT_EQ(page.Run(StartAnalysis(0)), "\"started\"");
  ASSERT_TRUE(page.WaitUntil([&] { return StatusSeen("done"); })) << Statuses();
  EXPECT_EQ(page.Run("return window.counts.OnLogEnd;"), "40");
  // analyze with a number or with no argument throws, extra arguments to cache.set are accepted,
  // and odd arguments to mjCalcSyanten14 throw a different error.
  EXPECT_EQ(page.Run(R"(
    var a = window.external.mjCommand('CREATEINSTANCE::LOGANA1.0'), r = [];
    function status(f) { try { f(); return 'ok'; } catch (x) { return (x.number >>> 0).toString(16); } }
    r.push(status(function () { a.analyze(5); }));
    r.push(status(function () { a.analyze(); }));
    r.push(status(function () { a.cache.set(1, 2, 3, 4, 5); }));
    r.push(status(function () { window.external.mjCalcSyanten14('x', 'y', {}, [], null); }));
    return r;)"),
            "[\"80070057\",\"80070057\",\"ok\",\"80020005\"]");

  balvek::testing::DebugLogListener log;
  // Cleared so the checks below see only this run's statuses.
  page.mainView.statuses.clear();
  // 50 ms for each of 40 records is at least 2 s, so loading b.html at 2/40 leaves in the middle
  // of the run.
  ASSERT_EQ(page.Run(StartAnalysis(50)), "\"started\"");
  ASSERT_TRUE(page.WaitUntil([&] { return StatusSeen("Analyzing 2/40"); }));
  ASSERT_TRUE(page.Load(page.server.Url("/0/b.html")));
  // Statuses already on their way may still arrive; after the analyzer is
  // gone nothing more does.
  EXPECT_TRUE(page.WaitUntil([&] { return log.Saw("IDispatchLogAnaImpl DESTRUCT\r\n"); }, std::chrono::seconds(20)))
      << "the analyzer of the page that left is gone";
  // Snapshot after the analyzer is destroyed; the predicate never holds, so the wait only lets 500
  // ms pass, and the count must not grow in that time.
  const std::size_t shown = page.mainView.statuses.size();
  page.WaitUntil([] { return false; }, std::chrono::milliseconds(500));
  EXPECT_EQ(page.mainView.statuses.size(), shown) << "no run goes on after its page:\n" << Statuses();
  EXPECT_FALSE(StatusSeen("Analyzing 39/40"));
  EXPECT_FALSE(page.mainWindow->HasAttached());
  EXPECT_EQ(page.Run("return typeof window.analyzer;"), "\"undefined\"");
  // Leaving the page ended the run without ending a web process.
  EXPECT_EQ(page.terminations, 0);
}

// WebKit may end the web process at any time: what the page had stored is
// still there for the next one, and the window goes on answering.
TEST_F(PageTest, AKilledWebProcessLosesNoCacheEntry) {
  MakeRecords(page.records, 60, 7);
  ASSERT_TRUE(page.Load(page.server.Url("/0/a.html")));
  ASSERT_EQ(page.Run(StartAnalysis(40)), "\"started\"");
  // Polls the page until at least five records have stored their entry; atoi reads the JSON
  // number.
  ASSERT_TRUE(page.WaitUntil([&] { return std::atoi(page.Run("return window.stored.length;").c_str()) >= 5; }));
  // JSON array text that the next script pastes in as a literal.
  const std::string stored = page.Run("return window.stored;");
  const std::vector<int> processes = page.WebProcesses();
  ASSERT_FALSE(processes.empty()) << "no web process found";
  // SIGKILL gives the web process no chance to save anything on the way out.
  for (int pid : processes) kill(pid, SIGKILL);
  ASSERT_TRUE(page.WaitUntil([&] { return page.terminations > 0; }, std::chrono::seconds(10)));
  EXPECT_FALSE(StatusSeen("done")) << "the run was cut short";

  // The reload runs in a new web process.
  ASSERT_TRUE(page.Load(page.server.Url("/0/a.html")));
  // Keeps every key whose cache value is not 'v:' plus the key; an empty list means every entry
  // stored before the kill survived.
  EXPECT_EQ(page.Run("var keys = " + stored +
                     "; var cache = window.external.mjCommand('CREATEINSTANCE::LOGANA1.0').cache;"
                     "return keys.filter(function (k) { return cache.get(k) !== 'v:' + k; });"),
            "[]")
      << "stored before the kill: " << stored;
  // The new web process asks its questions on a channel of its own.
  EXPECT_EQ(page.Run("try { window.external.mjCommand('CREATEINSTANCE::FILE1.0').open('after', '.txt'); } "
                     "catch (x) {} return 1;"),
            "1");
  ASSERT_FALSE(page.dialogs.boxes.empty());
  EXPECT_EQ(page.dialogs.boxes.back().text, "after");
}

}  // namespace
}  // namespace balvek::test

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Listing tests needs no display, so it returns before one is set up.
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  balvek::test::XvfbDisplay display;
  // Without a display no web view can run, so the program fails with the display's error before
  // any test.
  if (!display.ok()) {
    std::fprintf(stderr, "%s\n", display.error().c_str());
    return 1;
  }
  // Set before gtk_init and before any web view, so WebKit's compositing mode is off for all of
  // them.
  setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 1);
  gtk_init(&argc, &argv);
  return RUN_ALL_TESTS();
}
