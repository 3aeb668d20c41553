/*
 * Tests the analyzer object as script reaches it through its dispatch interface. The tests cover
 * argument checks on Analyze, member lookup, property get and put, and starting a run through the
 * value read for the Analyze member. They also cover how a run ends on bad data folders, refused
 * records, a late status, a closing main window and plain destruction. Each test makes an analyzer
 * with the fixture's MakeAnalyzer, starts a run with Analyze and lets the main thread's side run
 * with RunToEnd. It then checks the fixture's recorded callback calls, statuses, message boxes and
 * attach and detach counts.
 */
#include <gtest/gtest.h>

#include "analysis/LogAnaFixture.h"
#include "fakes/DebugLogListener.h"

namespace balvek::analysis::test {
namespace {

using AnalyzerObjectTest = LogAnaTest;

// Analyze needs exactly one object argument. A failing OnAnalyzeBegin makes Analyze itself fail,
// before anything else happens.
TEST_F(AnalyzerObjectTest, AnalyzeRefusesWrongArgumentsAndAFailingBegin) {
  Ref<IDispatchLogAnaImpl> analyzer = MakeAnalyzer();
  DispParams none;
  // With no arguments there is no options object to read, so the call is refused outright.
  EXPECT_EQ(analyzer->Invoke(IDispatchLogAnaImpl::kAnalyze, script::IID_NULL, 0, script::DISPATCH_METHOD, &none,
                             nullptr, nullptr, nullptr),
            script::E_INVALIDARG);
  // A string in place of the options object is refused the same way as no argument at all.
  script::ArgumentBlock text{Variant::String(u"options")};
  EXPECT_EQ(analyzer->Invoke(IDispatchLogAnaImpl::kAnalyze, script::IID_NULL, 0, script::DISPATCH_METHOD,
                             &text.params(), nullptr, nullptr, nullptr),
            script::E_INVALIDARG);

  // The third argument is the HRESULT this callback returns. OnAnalyzeEnd is registered too, so a
  // failed begin that went on to the end would show up in calls.
  On(u"OnAnalyzeBegin", nullptr, script::E_FAIL);
  On(u"OnAnalyzeEnd");
  EXPECT_EQ(Analyze(*analyzer), script::E_FAIL);
  // No attach means the failure comes before the analyzer attaches to the main window, so there is
  // nothing to detach later.
  EXPECT_EQ(mainWindow.attaches, 0);
  // Draining the queue makes sure that a stray OnAnalyzeEnd, if one were posted, would be recorded
  // before calls is checked.
  RunToEnd();
  EXPECT_EQ(calls, std::vector<std::string>{"OnAnalyzeBegin"});
}

TEST_F(AnalyzerObjectTest, MembersAsScriptReadsThem) {
  Ref<IDispatchLogAnaImpl> analyzer = MakeAnalyzer();
  const char16_t* names[] = {u"nTotal", u"Stop", u"global"};
  script::DISPID ids[3];
  // Lookup is case-sensitive: "Stop" with a capital S gets DISPID_UNKNOWN even though the analyzer
  // has a kStop member.
  EXPECT_EQ(analyzer->GetIDsOfNames(script::IID_NULL, names, 3, 0, ids), script::S_OK);  // the last name decides
  EXPECT_EQ(ids[0], IDispatchLogAnaImpl::kNTotal);
  EXPECT_EQ(ids[1], script::DISPID_UNKNOWN);
  EXPECT_EQ(ids[2], IDispatchLogAnaImpl::kGlobal);

  EXPECT_EQ(Get(*analyzer, IDispatchLogAnaImpl::kNTotal).i4(), 0);
  EXPECT_EQ(Get(*analyzer, IDispatchLogAnaImpl::kNProgress).i4(), 0);
  // The cache member is a live object, and reading it twice gives the same pointer, not a fresh
  // object per get.
  const Variant cache1 = Get(*analyzer, IDispatchLogAnaImpl::kCache);
  ASSERT_TRUE(cache1.Is(script::VT_DISPATCH) && cache1.dispatch());
  EXPECT_EQ(Get(*analyzer, IDispatchLogAnaImpl::kCache).dispatch(), cache1.dispatch());

  // Before any put, global reads as a VT_DISPATCH holding a null pointer, not as an empty variant.
  const Variant empty = Get(*analyzer, IDispatchLogAnaImpl::kGlobal);
  EXPECT_TRUE(empty.Is(script::VT_DISPATCH) && !empty.dispatch());
  // Sends `count` copies of `value` as a property put to kGlobal, so both the argument type and
  // the argument count can be tested.
  auto put = [&](Variant value, unsigned count = 1) {
    std::vector<Variant> values(count, value);
    script::ArgumentBlock args(std::move(values));
    return analyzer->Invoke(IDispatchLogAnaImpl::kGlobal, script::IID_NULL, 0, script::DISPATCH_PROPERTYPUT,
                            &args.params(), nullptr, nullptr, nullptr);
  };
  Ref<fakes::FakePageObject> mine = fakes::FakePageObject::Create();
  EXPECT_EQ(put(Variant::Object(mine.get())), script::S_OK);
  // A non-object value and a put with two arguments are both refused. The get below shows that
  // neither replaced the object stored first.
  EXPECT_EQ(put(Variant::I4(5)), script::DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(put(Variant::Object(page.get()), 2), script::DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(Get(*analyzer, IDispatchLogAnaImpl::kGlobal).dispatch(), mine.get());

  DispParams none;
  Variant result;
  // nTotal is only readable: calling it as a method or putting it gives DISP_E_MEMBERNOTFOUND.
  EXPECT_EQ(analyzer->Invoke(IDispatchLogAnaImpl::kNTotal, script::IID_NULL, 0, script::DISPATCH_METHOD, &none,
                             &result, nullptr, nullptr),
            script::DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(analyzer->Invoke(IDispatchLogAnaImpl::kNTotal, script::IID_NULL, 0, script::DISPATCH_PROPERTYPUT, &none,
                             &result, nullptr, nullptr),
            script::DISP_E_MEMBERNOTFOUND);
  // A dispid the analyzer does not answer to is refused for get as well.
  EXPECT_EQ(analyzer->Invoke(107, script::IID_NULL, 0, script::DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr),
            script::DISP_E_MEMBERNOTFOUND);
  // stop outside a run is harmless.
  EXPECT_EQ(analyzer->Invoke(IDispatchLogAnaImpl::kStop, script::IID_NULL, 0, script::DISPATCH_METHOD, &none,
                             nullptr, nullptr, nullptr),
            script::S_OK);
}

// Reading Analyze as a property gives a callable object. Invoking its DISPID_VALUE with the
// options starts a run just as a direct Analyze call does.
TEST_F(AnalyzerObjectTest, AnalyzeReadAsAValueStartsARun) {
  AddRecord("201101", Name("2011010100"));
  On(u"OnEnumLog", [](const DispParams&) { return Variant::Bool(true); });
  On(u"OnLogBegin");
  options->Set(u"OnTsumo", Variant::I4(5));  // not an object: never called
  Ref<IDispatchLogAnaImpl> analyzer = MakeAnalyzer();
  const Variant function = Get(*analyzer, IDispatchLogAnaImpl::kAnalyze);
  ASSERT_TRUE(function.Is(script::VT_DISPATCH));
  script::ArgumentBlock args{Variant::Object(options.get())};
  // The run starts here; its callbacks are only delivered once RunToEnd lets the main thread
  // handle them.
  EXPECT_EQ(function.dispatch()->Invoke(script::DISPID_VALUE, script::IID_NULL, 0, script::DISPATCH_METHOD,
                                        &args.params(), nullptr, nullptr, nullptr),
            script::S_OK);
  RunToEnd();
  EXPECT_EQ(CallsOf("OnLogBegin").size(), 1u);
  // "done" is the last status even though OnTsumo could not be called.
  EXPECT_EQ(mainWindow.statuses.back(), "done");
}

// OnAnalyzeEnd may start the next run with other options while the first
// options object is held by nobody but the analyzer.
TEST_F(AnalyzerObjectTest, NextRunStartedFromOnAnalyzeEnd) {
  AddRecord("201101", Name("2011010100"));
  Ref<IDispatchLogAnaImpl> analyzer = MakeAnalyzer();
  // Counts calls of the first options' own OnAnalyzeEnd, which are not recorded in the fixture's
  // calls.
  int ends = 0;
  HRESULT restarted = script::E_FAIL;
  {
    // `first` lives only in this block, so after it the analyzer holds the only reference to it
    // while the run goes on.
    Ref<fakes::FakePageObject> first = fakes::FakePageObject::Create();
    // The member is set as an object so the analyzer treats it as callable; SetMethod then gives
    // it its behaviour.
    first->Set(u"OnAnalyzeEnd", Variant::Object(page.get()));
    first->SetMethod(u"OnAnalyzeEnd", [&](DispParams&, Variant*) {
      ++ends;
      restarted = Analyze(*analyzer);  // the fixture's options, with a callback of their own
      return script::S_OK;
    });
    ASSERT_EQ(Analyze(*analyzer, first.get()), script::S_OK);
  }
  // These go on the fixture's options, which only the second run uses, so every recorded call
  // below comes from that run.
  On(u"OnEnumLog", [](const DispParams&) { return Variant::Bool(true); });
  On(u"OnLogBegin");
  On(u"OnAnalyzeEnd");
  RunToEnd();
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(restarted, script::S_OK);
  // The first run records nothing here: its options have only OnAnalyzeEnd, and that goes to
  // `ends`.
  EXPECT_EQ(calls, (std::vector<std::string>{"OnEnumLog <" + Name("2011010100") + ">",
                                             "OnLogBegin <" + Name("2011010100") + "> obj", "OnAnalyzeEnd"}));
  // Each run attaches and detaches once, so the restart from inside OnAnalyzeEnd leaves neither an
  // attach nor a detach unpaired.
  EXPECT_EQ(mainWindow.attaches, 2);
  EXPECT_EQ(mainWindow.detaches, 2);
}

// The worker's message boxes: owned by the web view window, error icon, no
// caption. An unusable folder ends the run without its finish; a file that
// is no record ends only itself.
TEST_F(AnalyzerObjectTest, DataFailuresShowTheirMessage) {
  // `prepare` breaks the data folder in its own way and returns the box text expected. `finishes`
  // says whether OnAnalyzeEnd should still run.
  struct Case {
    const char* what;
    std::function<std::string()> prepare;  // the message expected
    bool finishes;
  };
  const std::string good = Name("2011010100");
  const Case cases[] = {
      {"no log folder",
       [&] {
         // Without the log folder the record folder cannot be walked at all, so the run ends
         // unfinished.
         std::filesystem::remove_all(recordFolder + "/log");
         return std::string(kRecordFolderUnusable);
       },
       false},
      {"a file name that is no record name",
       [&] {
         AddRecord("201101", "abc");
         // The message names the file as it lies in the folder, with its .mjlog extension.
         return std::string(kInvalidLogFileName) + "abc.mjlog";
       },
       true},
      {"a damaged record",
       [&] {
         const std::string path = AddRecord("201101", good);
         std::string bytes = testing::ReadBytes(path);
         // Keeping only the first half of the bytes leaves a file with a valid record name but
         // unreadable content.
         testing::WriteBytes(path, bytes.substr(0, bytes.size() / 2));
         return std::string(kInvalidFile) + path;
       },
       true},
  };
  On(u"OnEnumLog", [](const DispParams&) { return Variant::Bool(true); });
  On(u"OnAnalyzeEnd");
  for (const Case& c : cases) {
    // Every case starts from an empty log folder, so files left by earlier cases add no boxes.
    std::filesystem::remove_all(recordFolder + "/log");
    platform::CreateFolder(recordFolder + "/log");
    const std::string message = c.prepare();
    dialogs.boxes.clear();
    calls.clear();
    Ref<IDispatchLogAnaImpl> analyzer = MakeAnalyzer();
    ASSERT_EQ(Analyze(*analyzer), script::S_OK);
    RunToEnd();
    ASSERT_EQ(dialogs.boxes.size(), 1u) << c.what;
    EXPECT_EQ(dialogs.boxes[0].text, message) << c.what;
    EXPECT_EQ(dialogs.boxes[0].owner, webView->window.handle());
    EXPECT_EQ(dialogs.boxes[0].caption, "");
    EXPECT_EQ(dialogs.boxes[0].flags, platform::MB_OK | platform::MB_ICONERROR);
    EXPECT_EQ(CallsOf("OnAnalyzeEnd").size(), c.finishes ? 1u : 0u) << c.what;
    // LastRunFailed reflects the latest run only; it is true just for the unusable folder, the one
    // case without a finish.
    EXPECT_EQ(LogAnaThread::LastRunFailed(), !c.finishes) << c.what;
    // Even a run that ends without its finish detaches from the main window once for each attach.
    EXPECT_EQ(mainWindow.detaches, mainWindow.attaches);
  }
}

// Records the reader or the replay refuses end only themselves: each kind
// of message is shown once in the run (the rest go to the diagnostic log),
// the status names every such record, and the run finishes. A header that
// is no record's shows no box.
TEST_F(AnalyzerObjectTest, RefusedRecordsEndOnlyThemselves) {
  // Replacing the 19 characters of `seed="0,0,0,1,2,55"` leaves a seed with only two values, which
  // the replay refuses.
  std::string badInit = RecordText();
  badInit.replace(badInit.find("seed=\"0,0,0,1,2,55\""), 19, "seed=\"0,0\"");
  std::string badTile = RecordText();
  // Replacing `<T60/>` (6 characters) puts tile 140 in the record, which the replay refuses with
  // INVALID HAI.
  badTile.replace(badTile.find("<T60/>"), 6, "<T140/>");
  // A leading CRLF makes the header no record's. This file never reaches OnLogBegin and shows no
  // box.
  const std::string foreign = "\r\n" + RecordText();
  struct Record {
    std::string name, text;
    bool replayed;  // reaches OnLogBegin
  };
  // Two bad INIT records in a row show that the second message of a kind goes to the diagnostic
  // log, not to a box.
  const Record records[] = {
      {Name("2011010100"), RecordText(), true}, {Name("2011010200"), badInit, true},
      {Name("2011010300"), badInit, true},      {Name("2011010400"), foreign, false},
      {Name("2011010500"), badTile, true},      {Name("2011010600"), RecordText(), true},
  };
  for (const Record& r : records) AddRecord("201101", r.name, r.text);
  On(u"OnEnumLog", [](const DispParams&) { return Variant::Bool(true); });
  On(u"OnLogBegin");
  On(u"OnTsumo");  // the node stream is read only for its events
  On(u"OnAnalyzeEnd");
  // Ascending order replays the records in the order of the array, so the first box comes from
  // records[1].
  options->Set(u"sortAs", Variant::String(u"CTimeAscent"));
  testing::DebugLogListener log;
  // Two runs on fresh analyzers show that the once-per-kind rule starts over with each run.
  for (int run = 0; run < 2; ++run) {
    dialogs.boxes.clear();
    calls.clear();
    mainWindow.statuses.clear();
    Ref<IDispatchLogAnaImpl> analyzer = MakeAnalyzer();
    ASSERT_EQ(Analyze(*analyzer), script::S_OK);
    RunToEnd();
    ASSERT_EQ(dialogs.boxes.size(), 2u) << "once per kind in each run";
    EXPECT_EQ(dialogs.boxes[0].text, "INVALID INIT seed=2\r\n\r\nfiletw=" + records[1].name);
    EXPECT_EQ(dialogs.boxes[1].text.rfind("INVALID HAI 140\r\n", 0), 0u) << dialogs.boxes[1].text;
    std::vector<std::string> begun;
    for (const Record& r : records) {
      if (r.replayed) begun.push_back("OnLogBegin <" + r.name + "> obj");
      // Every record that is not the plain text gets an ERROR(3) status. The foreign header
      // reports hr=1; the refused replays report E_FAIL's 80004005.
      if (r.text != RecordText()) {
        EXPECT_TRUE(Shown(std::string(r.text == foreign ? "ERROR(3) hr=1 " : "ERROR(3) hr=80004005 ") + r.name))
            << r.name;
      }
    }
    EXPECT_EQ(CallsOf("OnLogBegin"), begun);
    EXPECT_EQ(CallsOf("OnAnalyzeEnd").size(), 1u);
    EXPECT_EQ(mainWindow.statuses.back(), "done");
    EXPECT_FALSE(LogAnaThread::LastRunFailed());
  }
  // The second bad INIT, records[2], is written to the diagnostic log in place of a second box.
  EXPECT_TRUE(log.Saw("MESSAGE SHOWN BEFORE INVALID INIT seed=2\r\n\r\nfiletw=" + records[2].name + "\r\n"))
      << "the second bad INIT";
}

// A status the main window does not take within 1 ms is still shown, from a
// copy, before the step that follows it.
TEST_F(AnalyzerObjectTest, LateWorkerStatusIsShownFromACopy) {
  AddRecord("201101", Name("2011010100"));
  On(u"OnEnumLog");
  Ref<IDispatchLogAnaImpl> analyzer = MakeAnalyzer();
  ASSERT_EQ(Analyze(*analyzer), script::S_OK);
  // The main thread is busy: the worker's first status cannot be taken.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // Nothing is shown during the sleep, because the main thread is not handling messages.
  EXPECT_TRUE(mainWindow.statuses.empty());
  RunToEnd();
  ASSERT_FALSE(mainWindow.statuses.empty());
  // The status that was late is not lost: it comes first, ahead of the next folder's status.
  EXPECT_EQ(mainWindow.statuses[0], "Scanning ... log");
  EXPECT_EQ(mainWindow.statuses[1], "Scanning ... 201101");
  EXPECT_EQ(mainWindow.statuses.back(), "done");
}

// Closing the main window while the worker waits for a step, with the page
// gone too: the analyzer is destroyed, the worker wakes, ends and is joined.
TEST_F(AnalyzerObjectTest, MainWindowClosingDuringAStepEndsTheWorker) {
  AddRecord("201101", Name("2011010100"));
  On(u"OnEnumLog");
  Ref<IDispatchLogAnaImpl> analyzer = MakeAnalyzer();
  // The test keeps its own reference to the cache so it can see, through the count, when the
  // analyzer has released it.
  Ref<script::Dispatch> cacheObject(Get(*analyzer, IDispatchLogAnaImpl::kCache).dispatch());
  ASSERT_EQ(Analyze(*analyzer), script::S_OK);
  while (platform::PendingMessages() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  analyzer.Reset();
  webView.reset();
  mainWindowOwner.reset();  // drops the attached reference: the analyzer goes
  // A count of 1 means only the test still holds the cache, so the analyzer is already destroyed.
  EXPECT_EQ(cacheObject->RefCount(), 1);
  // Handling what is left must call no callback, since the analyzer and page are gone.
  while (platform::PumpMessages()) {
  }
  EXPECT_TRUE(calls.empty());
  // Puts a main window back for the fixture's teardown.
  mainWindowOwner = std::make_unique<TestMainWindow>();
}

TEST_F(AnalyzerObjectTest, LifecycleLines) {
  testing::DebugLogListener log;
  // An analyzer created and released at once, with no run, still kills its thread.
  MakeAnalyzer().Reset();
  std::vector<std::string> lines;
  for (const std::string& line : log.Lines())
    if (line.find("CONSTRUCT") != std::string::npos || line.find("DESTRUCT") != std::string::npos ||
        line.starts_with("KillThread"))
      lines.push_back(line);
  // The cache is built before the analyzer. The analyzer's destructor comes first, then the thread
  // kill, then the cache's destructor, and the thread object goes last.
  const std::vector<std::string> expected = {
      "IDispatchCacheImpl CONSTRUCT\r\n", "IDispatchLogAnaImpl CONSTRUCT\r\n", "IDispatchLogAnaImpl DESTRUCT\r\n",
      "KillThread begin\r\n",             "KillThread end\r\n",                "IDispatchCacheImpl DESTRUCT\r\n",
      "LogAnaThread DESTRUCT\r\n"};
  // Only the expected lines are kept, in log order, so other objects' lines do not disturb the
  // comparison.
  std::vector<std::string> analyzerLines;
  for (const std::string& line : lines)
    if (std::find(expected.begin(), expected.end(), line) != expected.end()) analyzerLines.push_back(line);
  EXPECT_EQ(analyzerLines, expected);
}

}  // namespace
}  // namespace balvek::analysis::test
