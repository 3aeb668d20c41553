/*
 * Tests whole analysis runs through the LogAnaTest fixture. They cover callback order across the
 * cache pass, the record walk and the replay, sort orders, game type and cache filters, and what
 * an OnEnumLog answer selects. They also cover stop and a failing callback in each pass, refusal
 * of a second analyze, the worker reading the next record ahead, unreadable records and a page
 * dropping the analyzer. Tests act in the middle of a run through the fixture's `hook`, which gets
 * each callback line as it is recorded; there they stop, reset, read counters or feed pipes.
 * PipedRecord turns a record into a POSIX FIFO so the test can see when the worker opens it.
 */
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "analysis/LogAnaFixture.h"
#include "fakes/DebugLogListener.h"

namespace balvek::analysis::test {
namespace {

using ::testing::ElementsAre;

// Adds helpers shared by the run tests on top of the fixture.
class AnalyzerRunTest : public LogAnaTest {
 protected:
  // Registers every name in kCallbackNames. Only OnEnumLog answers true, which selects every
  // record; all the others return nothing.
  void OnAll() {
    for (const std::u16string_view name : kCallbackNames)
      On(std::u16string(name), name == u"OnEnumLog" ? std::function<Variant(const DispParams&)>(
                                                          [](const DispParams&) { return Variant::Bool(true); })
                                                    : nullptr);
  }
  // Replayed records, one line per OnLogBegin call.
  std::vector<std::string> Replayed() const { return CallsOf("OnLogBegin"); }
};

TEST_F(AnalyzerRunTest, FullRunCallsEveryCallbackInOrder) {
  testing::DebugLogListener log;
  // The last two arguments give each record its own field values, so every name is distinct.
  const std::string jan1 = Name("2011010100", "0009", "0000000a");
  const std::string jan2 = Name("2011010200", "0009", "0000000b");
  const std::string dec1 = Name("2010120100", "0009", "0000000c");
  const std::string cached = Name("2011010300", "0041", "0000000d", 2);
  AddRecord("201101", jan1);
  AddRecord("201101/deeper", jan2);
  AddRecord("201012", dec1);
  // The third argument is left empty for both keys, so no player filter can drop them.
  store.Set(u"abc", u"x", std::nullopt);
  store.Set(platform::Utf8ToUtf16(cached), u"y", std::nullopt);
  OnAll();
  std::vector<std::pair<int, int>> progress;

  Ref<IDispatchLogAnaImpl> analyzer = MakeAnalyzer();
  ASSERT_TRUE(analyzer);
  // Records (nProgress, nTotal) at each callback, in the order the main thread handles them.
  hook = [&](const std::string&) { progress.emplace_back(analyzer->nProgress(), analyzer->nTotal()); };
  ASSERT_EQ(Analyze(*analyzer), script::S_OK);
  RunToEnd();

  // The sequence the single fixture record replays to: one scene with a draw and a discard, ending
  // in a drawn game.
  const std::vector<std::string> replay = {"OnSceneBegin 0 0 0 1 2 obj", "OnTsumo 0 60", "OnDahai 0 60",
                                           "OnRyuukyoku '' obj obj",     "OnSceneEnd",   "OnLogEnd obj"};
  // A key that is a record name is passed on with its parsed name in angle brackets; "abc" gets
  // none.
  std::vector<std::string> expected = {"OnAnalyzeBegin", "OnEnumCache 'abc'",
                                       "OnEnumCache '" + cached + "' <" + cached + ">"};
  // The walk is breadth-first: the record one level deeper comes last.
  ASSERT_GE(calls.size(), 6u);
  // The two first-level records may be listed in either order, so they are compared sorted and
  // then taken into `expected` as they came.
  std::vector<std::string> firstLevel = {calls[3], calls[4]};
  std::sort(firstLevel.begin(), firstLevel.end());
  EXPECT_THAT(firstLevel, ElementsAre("OnEnumLog <" + dec1 + ">", "OnEnumLog <" + jan1 + ">"));
  expected.push_back(calls[3]);
  expected.push_back(calls[4]);
  expected.push_back("OnEnumLog <" + jan2 + ">");
  for (const std::string& name : {jan2, jan1, dec1}) {  // newest first
    expected.push_back("OnLogBegin <" + name + "> obj");
    expected.insert(expected.end(), replay.begin(), replay.end());
  }
  expected.push_back("OnAnalyzeEnd");
  EXPECT_EQ(calls, expected);

  // Counters as script reads them: counted before each cache call, equal
  // during the record pass, records replayed so far during the analysis.
  ASSERT_GE(progress.size(), 10u);
  // progress[0] is OnAnalyzeBegin, [1] and [2] the two OnEnumCache calls, [3] to [5] the three
  // OnEnumLog calls and [6] the first OnLogBegin. That is why [3] is (1,1) and [6] is (0,3).
  EXPECT_EQ(progress[1], std::make_pair(1, 2));
  EXPECT_EQ(progress[2], std::make_pair(2, 2));
  EXPECT_EQ(progress[3], std::make_pair(1, 1));
  EXPECT_EQ(progress[5], std::make_pair(3, 3));
  EXPECT_EQ(progress[6], std::make_pair(0, 3));
  // After the run both counters equal the number of records replayed.
  EXPECT_EQ(Get(*analyzer, IDispatchLogAnaImpl::kNProgress).i4(), 3);
  EXPECT_EQ(Get(*analyzer, IDispatchLogAnaImpl::kNTotal).i4(), 3);

  EXPECT_EQ(mainWindow.statuses.front(), "Analyzing cache 0/2");
  EXPECT_TRUE(Shown("Scanning ... log"));
  EXPECT_TRUE(Shown("Scanning ... deeper"));
  EXPECT_TRUE(Shown("Analyzing 0/3") && Shown("Analyzing 2/3"));
  EXPECT_EQ(mainWindow.statuses.back(), "done");
  EXPECT_EQ(mainWindow.attaches, 1);
  EXPECT_EQ(mainWindow.detaches, 1);
  EXPECT_TRUE(dialogs.boxes.empty());

  const std::vector<std::string> lines = log.Lines();
  auto saw = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
  // The diagnostic log has one dispatch line per callback. vt=9 is VT_DISPATCH, and hr=0 is
  // success.
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
    return l.starts_with("OnTsumo        dispid=") && l.ends_with(" vt=9 hr=0\r\n");
  }));
  // The run's settings are logged at the start: ascending sort is off, there is no lobby filter,
  // and both masks are zero.
  EXPECT_TRUE(saw("iSortAs=1 enumLobbyID=-1 enumMatch(0000:0000) enumSkip(0000:0000) enumPlayer.len=0\r\n"));
  EXPECT_TRUE(saw("nDownload=0 vLogList=3\r\n"));
  EXPECT_TRUE(saw("vLogList=3\r\n"));
  // The profile lists one fixed-width line per callback called, ending at the "total=" line;
  // OnAnalyzeBegin was called once.
  const auto profile = std::find(lines.begin(), lines.end(), "----- profile -----\r\n");
  ASSERT_NE(profile, lines.end());
  EXPECT_TRUE(profile[1].starts_with("OnAnalyzeBegin ") && profile[1].ends_with("       1\r\n"));
  EXPECT_EQ(profile[1].size(), 30u);
  int profiled = 0;
  // Counts profile lines up to the total line.
  for (auto it = profile + 1; it != lines.end() && it->rfind("total=", 0) != 0; ++it) ++profiled;
  EXPECT_EQ(profiled, 11);  // all but OnNaki, OnDora, OnReach and OnAgari, which the record has not

  // A finished run leaves the analyzer idle: it may run again.
  calls.clear();
  // The same analyzer starts again, and its detach count rises to 2.
  ASSERT_EQ(Analyze(*analyzer), script::S_OK);
  RunToEnd();
  EXPECT_EQ(calls.back(), "OnAnalyzeEnd");
  EXPECT_EQ(mainWindow.detaches, 2);
}

TEST_F(AnalyzerRunTest, SortOrdersOfRecordsAndCacheKeys) {
  const std::string a = Name("2011010100", "0009", "0000000a"), b = Name("2011010200", "0009", "0000000b"),
                    c = Name("2011010300", "0009", "0000000c");
  // Records and keys are added out of order, so each order seen must come from sorting.
  AddRecord("201101", b);
  AddRecord("201101", c);
  AddRecord("201101", a);
  for (const char* key : {"k2", "k1", "k3"}) store.Set(platform::Utf8ToUtf16(key), u"v", std::nullopt);
  OnAll();
  struct Case {
    std::optional<std::u16string> sortAs;
    std::vector<std::string> records, keys;
  };
  const std::vector<std::string> newest = {b, c, a}, oldest = {a, b, c};
  // Only the exact text "CTimeAscent" gives ascending order; a lower-case spelling, an empty
  // string or no value gives descending.
  const Case cases[] = {
      {std::nullopt, {c, b, a}, {"k3", "k2", "k1"}},
      {u"CTimeAscent", {a, b, c}, {"k1", "k2", "k3"}},
      {u"CTimeDescent", {c, b, a}, {"k3", "k2", "k1"}},
      {u"ctimeascent", {c, b, a}, {"k3", "k2", "k1"}},
      {u"", {c, b, a}, {"k3", "k2", "k1"}},
  };
  Ref<IDispatchLogAnaImpl> analyzer = MakeAnalyzer();
  for (const Case& k : cases) {
    // I4(0) stands for no sortAs text at all.
    options->Set(u"sortAs", k.sortAs ? Variant::String(*k.sortAs) : Variant::I4(0));
    calls.clear();
    ASSERT_EQ(Analyze(*analyzer), script::S_OK);
    RunToEnd();
    std::vector<std::string> records, keys;
    // "OnLogBegin <" is 12 characters and each name is 36, so this cuts out the record name.
    for (const std::string& line : CallsOf("OnLogBegin <")) records.push_back(line.substr(12, 36));
    // "OnEnumCache '" is 13 characters, and each key here is 2.
    for (const std::string& line : CallsOf("OnEnumCache '")) keys.push_back(line.substr(13, 2));
    EXPECT_EQ(records, k.records) << (k.sortAs ? platform::Utf16ToUtf8(*k.sortAs) : "absent");
    EXPECT_EQ(keys, k.keys);
  }
}

TEST_F(AnalyzerRunTest, GameTypeFiltersAndCacheFilters) {
  AddRecord("201101", Name("2011010100", "0009", "0000000a"));
  AddRecord("201101", Name("2011010200", "0001", "0000000b"));
  AddRecord("201101", Name("2011010300", "0008", "0000000c"));
  // A cache key in record-name form with 0007 in its second field; both it and the key below name
  // player "me".
  const std::string lobby7 = "2011010400gm-0009-0007-0000000d&tw=1";
  store.Set(platform::Utf8ToUtf16(lobby7), u"v", u"me");
  store.Set(platform::Utf8ToUtf16(Name("2011010500", "0008", "0000000e")), u"v", u"me");
  store.Set(u"other", u"v", u"someone");
  store.Set(u"plain", u"v", u"me");
  OnAll();
  struct Case {
    const char* what;
    std::vector<std::pair<std::u16string, Variant>> settings;
    int records;
    std::vector<std::string> keys;
  };
  // The record keys' second field is compared as a bit set. Mask 1 with value 1 keeps 0009 and
  // 0001 but drops 0008 (2 records), and skip 8 drops 0009 and 0008 (1 record). Keys that are no
  // record name always pass these filters. Lobby 7 with player "me" keeps only "plain" and the
  // 0007 key, and a lobby given as text switches the lobby filter off.
  const Case cases[] = {
      {"no filter", {}, 3, {"plain", "other", "2011010500", "2011010400"}},
      {"match bit 1", {{u"enumMatchMask", Variant::I4(1)}, {u"enumMatch", Variant::I4(1)}}, 2,
       {"plain", "other", "2011010400"}},
      {"skip bit 8", {{u"enumSkipMask", Variant::I4(8)}, {u"enumSkip", Variant::I4(8)}}, 1,
       {"plain", "other"}},
      {"lobby 7 and a player", {{u"enumLobbyID", Variant::I4(7)}, {u"enumPlayer", Variant::String(u"me")}}, 3,
       {"plain", "2011010400"}},
      {"lobby given as text: off", {{u"enumLobbyID", Variant::String(u"7")}}, 3,
       {"plain", "other", "2011010500", "2011010400"}},
  };
  Ref<IDispatchLogAnaImpl> analyzer = MakeAnalyzer();
  for (const Case& c : cases) {
    // Clearing every filter first keeps one case's settings from carrying into the next.
    for (const char16_t* name : {u"enumMatchMask", u"enumMatch", u"enumSkipMask", u"enumSkip", u"enumLobbyID",
                                 u"enumPlayer"})
      options->Set(name, Variant());
    for (const auto& [name, value] : c.settings) options->Set(name, value);
    calls.clear();
    ASSERT_EQ(Analyze(*analyzer), script::S_OK);
    RunToEnd();
    EXPECT_EQ(static_cast<int>(CallsOf("OnEnumLog").size()), c.records) << c.what;
    std::vector<std::string> keys;
    // Takes the key up to its closing quote and then its first 10 characters, so record-name keys
    // compare by their date part.
    for (const std::string& line : CallsOf("OnEnumCache '")) keys.push_back(line.substr(13, line.find('\'', 13) - 13).substr(0, 10));
    EXPECT_EQ(keys, c.keys) << c.what;
  }
}

TEST_F(AnalyzerRunTest, OnEnumLogAnswersSelect) {
  AddRecord("201101", Name("2011010100"));
  struct Case {
    const char* what;
    std::function<Variant(const DispParams&)> answer;
    bool selects;
  };
  // Only true and nonzero integers select a record. A fraction, false, 0, a numeric string or no
  // answer all leave it out, and the run still finishes.
  const Case cases[] = {
      {"true", [](const DispParams&) { return Variant::Bool(true); }, true},
      {"1", [](const DispParams&) { return Variant::I4(1); }, true},
      {"-3", [](const DispParams&) { return Variant::I4(-3); }, true},
      {"0.5", [](const DispParams&) { return Variant::R8(0.5); }, false},
      {"false", [](const DispParams&) { return Variant::Bool(false); }, false},
      {"0", [](const DispParams&) { return Variant::I4(0); }, false},
      {"a text", [](const DispParams&) { return Variant::String(u"1"); }, false},
      {"nothing", nullptr, false},
  };
  On(u"OnLogBegin");
  On(u"OnAnalyzeEnd");
  Ref<IDispatchLogAnaImpl> analyzer = MakeAnalyzer();
  for (const Case& c : cases) {
    // Registering OnEnumLog again replaces the previous case's answer on the same options.
    On(u"OnEnumLog", c.answer);
    calls.clear();
    ASSERT_EQ(Analyze(*analyzer), script::S_OK);
    RunToEnd();
    EXPECT_EQ(CallsOf("OnLogBegin").size(), c.selects ? 1u : 0u) << c.what;
    EXPECT_EQ(calls.back(), "OnAnalyzeEnd") << c.what;
    EXPECT_EQ(mainWindow.statuses.back(), "done");
  }
}

// stop in each pass: what is left of the run is skipped, and the run still
// finishes with "done" and OnAnalyzeEnd.
TEST_F(AnalyzerRunTest, StopInEachPassStillFinishes) {
  for (const char* hour : {"2011010100", "2011010200", "2011010300"}) AddRecord("201101", Name(hour));
  store.Set(u"k1", u"v", std::nullopt);
  store.Set(u"k2", u"v", std::nullopt);
  struct Case {
    const char* in;
    std::size_t enumCache, enumLog, replayed;
    int listed;
  };
  // Stopping in OnEnumCache skips the rest, record walk included. Stopping in OnEnumLog comes
  // after the whole cache pass, so both cache calls ran. Stopping in OnLogBegin comes after all
  // three records were listed.
  const Case cases[] = {{"OnEnumCache", 1, 0, 0, 0}, {"OnEnumLog", 2, 1, 0, 1}, {"OnLogBegin", 2, 3, 1, 3}};
  for (const Case& c : cases) {
    calls.clear();
    OnAll();
    Ref<IDispatchLogAnaImpl> analyzer = MakeAnalyzer();
    // Sends stop each time a callback of the case's name is recorded, so the first one stops the
    // run.
    hook = [&](const std::string& line) {
      if (line.rfind(c.in, 0) == 0) {
        DispParams none;
        analyzer->Invoke(IDispatchLogAnaImpl::kStop, script::IID_NULL, 0, script::DISPATCH_METHOD, &none, nullptr,
                         nullptr, nullptr);
      }
    };
    ASSERT_EQ(Analyze(*analyzer), script::S_OK);
    RunToEnd();
    hook = nullptr;
    EXPECT_EQ(CallsOf("OnEnumCache").size(), c.enumCache) << c.in;
    EXPECT_EQ(CallsOf("OnEnumLog").size(), c.enumLog) << c.in;
    EXPECT_EQ(Replayed().size(), c.replayed) << c.in;
    EXPECT_EQ(calls.back(), "OnAnalyzeEnd") << c.in;
    EXPECT_EQ(mainWindow.statuses.back(), "done") << c.in;
    // After a stop, progress is set equal to the total, whatever pass the run was in.
    EXPECT_EQ(analyzer->nProgress(), analyzer->nTotal()) << c.in;
    EXPECT_EQ(analyzer->nTotal(), c.listed) << c.in;
  }
}

// A failing callback ends its pass: OnEnumCache only the cache pass, the
// others the run, which then has no finish and refuses another analyze.
TEST_F(AnalyzerRunTest, FailingCallbackInEachPass) {
  const std::string name = Name("2011010100");
  AddRecord("201101", name);
  store.Set(u"abc", u"v", std::nullopt);
  struct Case {
    const char* failing;
    std::string status;
    bool finishes;
  };
  // The number in ERROR(n) tells the pass: 2 for the cache, 1 for the record walk and 3 for the
  // replay.
  const Case cases[] = {
      {"OnEnumCache", "ERROR(2) hr=80004005 ", true},
      {"OnEnumLog", "ERROR(1) hr=80004005 " + name, false},
      {"OnTsumo", "ERROR(3) hr=80004005 " + name, false},
  };
  for (const Case& c : cases) {
    calls.clear();
    mainWindow.statuses.clear();
    OnAll();
    // OnEnumLog gets an empty answer function and the others none, so every failing callback
    // returns only E_FAIL.
    On(platform::Utf8ToUtf16(c.failing), c.failing == std::string("OnEnumLog")
                                             ? std::function<Variant(const DispParams&)>()
                                             : nullptr,
       script::E_FAIL);
    Ref<IDispatchLogAnaImpl> analyzer = MakeAnalyzer();
    ASSERT_EQ(Analyze(*analyzer), script::S_OK);
    RunToEnd();
    EXPECT_TRUE(Shown(c.status)) << c.failing;
    EXPECT_EQ(calls.back() == "OnAnalyzeEnd", c.finishes) << c.failing;
    EXPECT_EQ(Shown("done"), c.finishes) << c.failing;
    if (c.finishes) {
      // The record pass ran after the failed cache pass.
      EXPECT_EQ(Replayed().size(), 1u);
      continue;
    }
    calls.clear();
    // A run that ended without its finish leaves its thread behind: the next Analyze is refused
    // with a box and calls nothing.
    EXPECT_EQ(Analyze(*analyzer), script::E_UNEXPECTED) << c.failing;
    ASSERT_FALSE(dialogs.boxes.empty());
    EXPECT_EQ(dialogs.boxes.back().text, "THREAD IS NOT EMPTY");
    EXPECT_EQ(dialogs.boxes.back().flags, platform::MB_OK | platform::MB_ICONERROR);
    EXPECT_TRUE(calls.empty()) << "a refused analyze calls nothing";
  }
}

// A second analyze while a run goes on is refused before it changes
// anything: the run's events keep going to the first options object.
TEST_F(AnalyzerRunTest, SecondAnalyzeDuringARunIsRefused) {
  AddRecord("201101", Name("2011010100"));
  AddRecord("201101", Name("2011010200"));
  OnAll();
  Ref<fakes::FakePageObject> other = fakes::FakePageObject::Create();
  bool otherCalled = false;
  // Every callback of `other` only sets `otherCalled`, so any event that reached it would show.
  for (const std::u16string_view name : kCallbackNames) {
    other->Set(std::u16string(name), Variant::Object(page.get()));
    other->SetMethod(std::u16string(name), [&](DispParams&, Variant*) {
      otherCalled = true;
      return script::S_OK;
    });
  }
  Ref<IDispatchLogAnaImpl> analyzer = MakeAnalyzer();
  HRESULT second = script::S_OK;
  // Tries the second Analyze once, at the first OnEnumLog, while the run is in its record walk.
  hook = [&](const std::string& line) {
    if (line.rfind("OnEnumLog", 0) == 0 && second == script::S_OK) second = Analyze(*analyzer, other.get());
  };
  ASSERT_EQ(Analyze(*analyzer), script::S_OK);
  RunToEnd();
  EXPECT_EQ(second, script::E_UNEXPECTED);
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].text, "THREAD IS NOT EMPTY");
  EXPECT_FALSE(otherCalled);
  EXPECT_EQ(Replayed().size(), 2u);
  EXPECT_EQ(calls.back(), "OnAnalyzeEnd");
  // The refused analyze never attached to the main window.
  EXPECT_EQ(mainWindow.attaches, 1);
}

// A record file turned into a pipe: whoever reads it waits until the test
// hands it the bytes, so the test sees when the worker opens it.
class PipedRecord {
 public:
  // Keeps the record's bytes, then replaces the file with a FIFO that only this user can read or
  // write.
  explicit PipedRecord(const std::string& path) : path_(path), bytes_(testing::ReadBytes(path)) {
    std::filesystem::remove(path_);
    if (mkfifo(path_.c_str(), 0600) != 0) ADD_FAILURE() << "mkfifo " << path_;
  }
  // True when a reader has the pipe open within `waitMs`; it then gets the bytes.
  bool Feed(int waitMs) {
    // A FIFO cannot be opened for writing with O_NONBLOCK while no reader has it open, so each
    // pass is one check, about 1 ms apart. A `waitMs` of 0 makes a single check.
    for (int waited = 0; waited <= waitMs; ++waited) {
      const int fd = open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) {
        // Every byte must go in one write; a short write counts as not fed.
        const bool written = write(fd, bytes_.data(), bytes_.size()) == static_cast<ssize_t>(bytes_.size());
        // Closing the write end gives the reader its end of file.
        close(fd);
        return written;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

 private:
  std::string path_;
  std::string bytes_;
};

// While the main thread replays a record the worker already reads the next
// one, and only that one.
TEST_F(AnalyzerRunTest, NextRecordIsReadWhileThisOneIsReplayed) {
  const std::string first = Name("2011010100"), second = Name("2011010200"), third = Name("2011010300");
  AddRecord("201101", first);
  const std::string secondPath = AddRecord("201101", second);
  const std::string thirdPath = AddRecord("201101", third);
  AddRecord("201101/later", Name("2011010400"));  // walked last, after the others' folder
  On(u"OnEnumLog", [](const DispParams&) { return Variant::Bool(true); });
  On(u"OnLogBegin");
  On(u"OnLogEnd");
  On(u"OnAnalyzeEnd");
  options->Set(u"sortAs", Variant::String(u"CTimeAscent"));
  Ref<IDispatchLogAnaImpl> analyzer = MakeAnalyzer();
  std::unique_ptr<PipedRecord> secondPipe, thirdPipe;
  std::vector<std::string> seen;
  hook = [&](const std::string& line) {
    // The walk has listed the first folder: its files may change now.
    if (line == "OnEnumLog <" + Name("2011010400") + ">") {
      secondPipe = std::make_unique<PipedRecord>(secondPath);
      thirdPipe = std::make_unique<PipedRecord>(thirdPath);
    }
    if (line == "OnLogBegin <" + first + "> obj") {
      // The worker should open the second record while the first one is still being replayed; it
      // gets up to 5 seconds to do so.
      const bool read = secondPipe->Feed(5000);
      seen.push_back(read ? "second read during the first" : "second not read");
      if (!read) analyzer->StopThread();  // a run without read-ahead must not hang on the pipe
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      // 50 ms later the third record still has no reader: the worker reads only one record ahead.
      seen.push_back(thirdPipe->Feed(0) ? "third read too early" : "third waits");
    }
    // Once the second record is being replayed, the worker moves on to the third.
    if (line == "OnLogBegin <" + second + "> obj")
      seen.push_back(thirdPipe->Feed(5000) ? "third read during the second" : "third not read");
  };
  ASSERT_EQ(Analyze(*analyzer), script::S_OK);
  RunToEnd();
  // The fourth record, in the later folder, needs no pipe and is replayed too.
  EXPECT_THAT(seen, ElementsAre("second read during the first", "third waits", "third read during the second"));
  EXPECT_EQ(Replayed().size(), 4u);
  EXPECT_EQ(calls.back(), "OnAnalyzeEnd");
  EXPECT_TRUE(dialogs.boxes.empty());
}

// A record that cannot be read is found while the record before it is
// replayed, but it is reported only in its turn: after that record, and not
// at all when the run was stopped before it. It ends only itself; a second
// one shows no second box of the same kind.
TEST_F(AnalyzerRunTest, UnreadableRecordsArePassedOverInTheirTurn) {
  const std::string good = Name("2011010100"), damaged = Name("2011010200"), damaged2 = Name("2011010300"),
                    last = Name("2011010400");
  AddRecord("201101", good);
  const std::string damagedPath = AddRecord("201101", damaged);
  const std::string damaged2Path = AddRecord("201101", damaged2);
  AddRecord("201101", last);
  // Both records keep a valid name but only half their bytes, so they are found during the walk
  // and fail only when read.
  for (const std::string& path : {damagedPath, damaged2Path}) {
    const std::string bytes = testing::ReadBytes(path);
    testing::WriteBytes(path, bytes.substr(0, bytes.size() / 2));
  }
  On(u"OnEnumLog", [](const DispParams&) { return Variant::Bool(true); });
  On(u"OnLogBegin");
  On(u"OnLogEnd");
  On(u"OnAnalyzeEnd");
  options->Set(u"sortAs", Variant::String(u"CTimeAscent"));
  // The run is done once through and once with a stop during the first record.
  for (const bool stopInFirst : {false, true}) {
    calls.clear();
    dialogs.boxes.clear();
    mainWindow.statuses.clear();
    Ref<IDispatchLogAnaImpl> analyzer = MakeAnalyzer();
    // Starts at 1 so that a hook that never fired fails the check below.
    std::size_t boxesDuringFirst = 1;
    hook = [&](const std::string& line) {
      // Acts only at the first record's OnLogEnd; every other line is ignored.
      if (line != "OnLogEnd obj" || CallsOf("OnLogEnd").size() != 1) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the worker has read ahead by now
      boxesDuringFirst = dialogs.boxes.size();
      if (stopInFirst) analyzer->StopThread();
    };
    ASSERT_EQ(Analyze(*analyzer), script::S_OK);
    RunToEnd();
    hook = nullptr;
    // By then the worker has read the damaged record, but its box is held back until its turn
    // comes.
    EXPECT_EQ(boxesDuringFirst, 0u) << stopInFirst;
    EXPECT_EQ(calls.back(), "OnAnalyzeEnd") << stopInFirst;
    // Stopped before its turn, the damaged record shows neither a box nor a status.
    if (stopInFirst) {
      EXPECT_THAT(Replayed(), ElementsAre("OnLogBegin <" + good + "> obj"));
      EXPECT_TRUE(dialogs.boxes.empty());
      EXPECT_FALSE(Shown("ERROR(3) hr=80004005 " + damaged));
    } else {
      EXPECT_THAT(Replayed(), ElementsAre("OnLogBegin <" + good + "> obj", "OnLogBegin <" + last + "> obj"));
      ASSERT_EQ(dialogs.boxes.size(), 1u);
      // Only the first damaged record gets a box; the second of the same kind shows only its
      // status.
      EXPECT_EQ(dialogs.boxes[0].text, std::string(kInvalidFile) + damagedPath);
      EXPECT_TRUE(Shown("ERROR(3) hr=80004005 " + damaged));
      EXPECT_TRUE(Shown("ERROR(3) hr=80004005 " + damaged2));
      // Unreadable records count toward progress as well: 4 for the four records.
      EXPECT_EQ(analyzer->nProgress(), 4);
    }
  }
}

// The page lets go of the analyzer during a run: the worker ends at its next
// check without boxes or finish, and the detach destroys the analyzer.
TEST_F(AnalyzerRunTest, PageDroppingTheAnalyzerEndsTheRun) {
  for (const char* hour : {"2011010100", "2011010200"}) AddRecord("201101", Name(hour));
  OnAll();
  // The page lets go once during the record walk and once during the replay.
  for (const char* in : {"OnEnumLog", "OnLogBegin"}) {
    calls.clear();
    Ref<IDispatchLogAnaImpl> analyzer = MakeAnalyzer();
    Ref<script::Dispatch> cacheObject(Get(*analyzer, IDispatchLogAnaImpl::kCache).dispatch());
    // One reference is the test's and the other the analyzer's.
    ASSERT_EQ(cacheObject->RefCount(), 2);
    hook = [&](const std::string& line) {
      // Dropping the test's reference during the callback leaves the analyzer held only through
      // its attach.
      if (line.rfind(in, 0) == 0) analyzer.Reset();
    };
    ASSERT_EQ(Analyze(*analyzer), script::S_OK);
    RunToEnd();
    hook = nullptr;
    EXPECT_FALSE(analyzer);
    // The run ends at its next check, so no second call of the same name follows.
    EXPECT_EQ(CallsOf(in).size(), 1u) << in;
    EXPECT_NE(calls.back(), "OnAnalyzeEnd") << in;
    EXPECT_FALSE(Shown("done")) << in;
    EXPECT_TRUE(dialogs.boxes.empty()) << in;
    // The analyzer has released the cache, so it is destroyed.
    EXPECT_EQ(cacheObject->RefCount(), 1) << "the analyzer is gone";
    // Calls are cleared at the top of the loop, but statuses must be cleared here so "done" is
    // checked afresh.
    mainWindow.statuses.clear();
  }
}

}  // namespace
}  // namespace balvek::analysis::test
