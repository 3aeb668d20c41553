/*
 * Tests the collection of game record files: the game-type filter, the breadth-first walk over a
 * record folder that fills the log and download lists, the check for a usable record root, cache
 * key selection, list sorting, reading one listed record, and downloading into empty placeholders
 * from a local HTTP server. RecordingRun stands in for the run context, keeping status lines,
 * shown errors and record errors apart so each test can compare them, and its goesOn flag lets a
 * test stop a run. Name builds record names in the layout the parser accepts. DownloadTest points
 * the service host variable at a fresh TestHttpServer before each pass.
 */
#include "analysis/LogCollection.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "analysis/GzipFiles.h"
#include "fakes/ScopedEnv.h"
#include "fakes/TempDir.h"
#include "net/TestHttpServer.h"
#include "platform/Folders.h"
#include "platform/Text.h"

namespace balvek::analysis {
namespace {

using balvek::testing::ReadBytes;
using balvek::testing::ScopedEnv;
using balvek::testing::TempDir;
using balvek::testing::TestHttpServer;
using balvek::testing::WriteBytes;

// Run context with no user interface: each of the three message kinds is appended to its own
// vector in call order, and GoesOn returns whatever the test last stored in goesOn.
class RecordingRun : public RunContext {
 public:
  bool goesOn = true;
  std::vector<std::string> statuses, errors, recordErrors;
  bool GoesOn() const override { return goesOn; }
  void Status(const std::string& text) override { statuses.push_back(text); }
  void ShowError(const std::string& text) override { errors.push_back(text); }
  void RecordError(const std::string& text) override { recordErrors.push_back(text); }
};

// Joins date, "gm-", type, a zero lobby field, the tail and the seat after "&tw="; for example
// Name("2011010100", "0009") gives "2011010100gm-0009-0000-aaaaaaaa&tw=0", 36 characters.
std::string Name(const char* date, const char* type, int seat = 0, const char* tail = "aaaaaaaa") {
  return std::string(date) + "gm-" + type + "-0000-" + tail + "&tw=" + std::to_string(seat);
}

// The cases show a type passing only when its bits under the first field equal the second, and
// refused when a non-zero third field's bits equal the fourth; an all-zero filter passes
// everything. For example {0x00ff, 0x0041, 0x0004, 0x0004} passes 0x41, since 0x41 & 0xff is 0x41
// and 0x41 & 4 is 0, but refuses 0x45, whose bit 4 is set.
TEST(GameTypeFilter, MasksMatchAndSkip) {
  struct Case {
    GameTypeFilter filter;
    std::uint32_t type;
    bool passes;
  } cases[] = {
      {{}, 0x0009, true},
      {{0x0001, 0x0001, 0, 0}, 0x0009, true},
      {{0x0001, 0x0001, 0, 0}, 0x0008, false},
      {{0, 0, 0x0008, 0x0008}, 0x0009, false},
      {{0, 0, 0x0008, 0x0008}, 0x0001, true},
      {{0x00ff, 0x0041, 0x0004, 0x0004}, 0x0041, true},
      {{0x00ff, 0x0041, 0x0004, 0x0004}, 0x0045, false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.filter.Passes(c.type), c.passes) << std::hex << c.type;
}

// Five folders, log and four below it down to log/a/deep/er, give the walk several levels to
// order; root_ is the log folder the walk starts from.
class WalkTest : public ::testing::Test {
 protected:
  WalkTest() : root_(dir_ / "log") {
    for (const char* folder : {"log", "log/a", "log/b", "log/a/deep", "log/a/deep/er"})
      platform::CreateFolder(dir_ / folder);
  }
  // The default bytes are non-empty, so the file counts as a fetched record rather than an empty
  // placeholder waiting for download.
  void Record(const std::string& folder, const std::string& file, const std::string& bytes = "gz") {
    WriteBytes(dir_ / (folder + "/" + file), bytes);
  }
  // Offers each file to a page that selects every one, and notes the order.
  int Walk(const GameTypeFilter& filter = {}, std::function<bool(const record::RecordInfo&)> select = {}) {
    // Hands back WalkRecordFolder's own result; the step returns 0 so the walk carries on, and
    // select, when given, sets the answer so a test can refuse particular records.
    return WalkRecordFolder(root_, filter, info_, progress_, run_,
                            [&](const record::RecordInfo& info, bool& selected) {
                              offered_.push_back(platform::Utf16ToUtf8(info.name));
                              selected = !select || select(info);
                              return 0;
                            },
                            lists_);
  }

  TempDir dir_;
  std::string root_;
  record::RecordInfo info_;
  Progress progress_;
  RecordingRun run_;
  RecordLists lists_;
  std::vector<std::string> offered_;
};

// Of six files, the two without the record extension are never offered; the extension matches in
// any case, and shallower folders are walked first.
TEST_F(WalkTest, BreadthFirstFindsEveryRecordFileInAnyCase) {
  Record("log/a/deep/er", Name("2011010300", "0009") + ".mjlog");
  Record("log/a", Name("2011010200", "0009") + ".MJLOG");
  Record("log", Name("2011010100", "0009") + ".mjlog");
  Record("log", "notes.txt");
  Record("log", "noextension");
  Record("log/b", Name("2011010201", "0009") + ".MjLog", "");  // placeholder

  ASSERT_EQ(Walk(), 0);
  ASSERT_EQ(offered_.size(), 4u);
  EXPECT_EQ(offered_[0], Name("2011010100", "0009"));
  EXPECT_EQ(offered_[3], Name("2011010300", "0009"));  // the deepest last
  EXPECT_EQ(progress_.total, 4);
  EXPECT_EQ(progress_.done, 4);
  EXPECT_EQ(lists_.logList.size(), 4u);
  // Only the empty file is queued for download; the other three hold bytes.
  ASSERT_EQ(lists_.downloadList.size(), 1u);
  EXPECT_EQ(lists_.downloadList[0], dir_ / ("log/b/" + Name("2011010201", "0009") + ".MjLog"));
  EXPECT_TRUE(run_.errors.empty());
  EXPECT_EQ(run_.statuses.front(), "Scanning ... log");
  EXPECT_EQ(run_.statuses.size(), 5u);  // one per folder
}

// Three empty placeholders of types 0x11, 1 and 8: the filter's skip bit 8 drops type 8 before the
// step sees it, and the step refuses type 1, so only type 0x11 is listed and queued.
TEST_F(WalkTest, FilterAndAnswerDecideWhatIsListed) {
  Record("log", Name("2011010100", "0011") + ".mjlog", "");
  Record("log", Name("2011010101", "0001") + ".mjlog", "");
  Record("log", Name("2011010102", "0008") + ".mjlog", "");
  const std::string refused = Name("2011010102", "0008");
  ASSERT_EQ(Walk({0, 0, 0x0008, 0x0008}, [&](const record::RecordInfo& info) { return info.gameType != 1; }), 0);
  EXPECT_EQ(progress_.total, 3);  // every record file counts, filtered or not
  EXPECT_EQ(offered_.size(), 2u);
  ASSERT_EQ(lists_.logList.size(), 1u);  // the unselected placeholder is not downloaded
  EXPECT_EQ(lists_.downloadList, std::vector<std::string>{lists_.logList[0].path});
  EXPECT_EQ(std::count(offered_.begin(), offered_.end(), refused), 0);
}

// A foreign file with a record's extension, or a record's form with a
// character no record name holds, is passed over: the records beside and
// below it are still offered.
TEST_F(WalkTest, InvalidNameIsPassedOver) {
  // A record's shape with a backslash as the eighth character of the tail.
  const std::string backslash = "2011010100gm-0009-0000-aaaaaaa\\&tw=0.mjlog";
  Record("log", "abc.mjlog");
  Record("log", Name("2011010100", "0009") + ".mjlog");
  Record("log/b", "a copy of it.mjlog");
  Record("log/b", backslash);
  Record("log/b", Name("2011010200", "0009") + ".mjlog");
  EXPECT_EQ(Walk(), 0);
  std::sort(run_.recordErrors.begin(), run_.recordErrors.end());  // the listing's order within a folder
  // Each record error is "INVALID LOG FILENAME", a CRLF and the bare file name, with no folder.
  EXPECT_EQ(run_.recordErrors, (std::vector<std::string>{"INVALID LOG FILENAME\r\n" + backslash,
                                                         "INVALID LOG FILENAME\r\na copy of it.mjlog",
                                                         "INVALID LOG FILENAME\r\nabc.mjlog"}));
  EXPECT_TRUE(run_.errors.empty());
  EXPECT_EQ(offered_, (std::vector<std::string>{Name("2011010100", "0009"), Name("2011010200", "0009")}));
  // Invalid names still count towards the total.
  EXPECT_EQ(progress_.total, 5);
}

TEST_F(WalkTest, AFailingStepOrAStopEndsTheWalkQuietly) {
  for (int i = 0; i < 3; ++i) Record("log", Name("2011010100", "0009", i) + ".mjlog");
  int steps = 0;
  // The second step returns a non-zero code; the walk stops at once and returns that code, so
  // steps ends at 2 and the third record is never offered.
  EXPECT_EQ(WalkRecordFolder(root_, {}, info_, progress_, run_,
                             [&](const record::RecordInfo&, bool&) { return ++steps == 2 ? 0x80020009 : 0; },
                             lists_),
            static_cast<int>(0x80020009));
  EXPECT_EQ(steps, 2);

  // With the run stopped, the walk returns 0 without offering anything and raises no error even
  // for the bad name.
  run_.goesOn = false;
  Record("log/a", "abc.mjlog");  // would be an error, but nobody waits for it any more
  EXPECT_EQ(Walk(), 0);
  EXPECT_TRUE(offered_.empty());
  EXPECT_TRUE(run_.errors.empty());
}

// The setting points at rec, which has no log folder yet, so the check returns 1 and shows
// kRecordFolderUnusable; once rec/log exists it returns 0 and writes that folder into root.
TEST(CheckRecordRoot, NeedsAWritableLogFolder) {
  TempDir dir;
  ScopedEnv home("HOME", dir.path());
  platform::SettingsFile settings(dir / "config.ini");
  platform::CreateFolder(dir / "rec");
  settings.Write("LOG", "PATH", dir / "rec");
  RecordingRun run;
  std::string root;
  EXPECT_EQ(CheckRecordRoot(run, settings, root), 1);
  EXPECT_EQ(run.errors, std::vector<std::string>{kRecordFolderUnusable});
  platform::CreateFolder(dir / "rec/log");
  run.errors.clear();
  EXPECT_EQ(CheckRecordRoot(run, settings, root), 0);
  EXPECT_EQ(root, dir / "rec/log");
  EXPECT_TRUE(run.errors.empty());
}

// Keys come back in key order: '.' sorts before digits and digits before letters. Filter fields
// are player, lobby with -1 for any, and game-type filter. Only names that parse as records are
// filtered: ".transient", "abc" and the seat-9 name pass every filter. By player "alice" the three
// records carrying it pass; lobby 1234 keeps only lobby among records; match bit 1 drops type 8;
// skip bit 8 drops types 8 and 9.
TEST(SelectCacheKeys, FiltersRecordNamesOnlyAndKeepsKeyOrder) {
  LogAnaCache cache("/nonexistent/00.dat");
  const std::u16string seat0 = platform::Utf8ToUtf16(Name("2011010100", "0009", 0));
  const std::u16string lobby = u"2011010100gm-0009-1234-aaaaaaaa&tw=1";
  const std::u16string skipped = platform::Utf8ToUtf16(Name("2011010100", "0008", 2));
  const std::u16string no_seat = u"2011010100gm-0008-0000-aaaaaaaa&tw=9";  // a name length, not a name
  cache.Set(seat0, u"v", u"alice");
  cache.Set(lobby, u"v", u"bob");
  cache.Set(skipped, u"v", u"alice");
  cache.Set(no_seat, u"v", u"alice");
  cache.Set(u"abc", u"v", std::nullopt);
  cache.Set(u".transient", u"v", std::nullopt);

  struct Case {
    CacheFilter filter;
    std::vector<std::u16string> keys;
  } cases[] = {
      {{}, {u".transient", skipped, no_seat, seat0, lobby, u"abc"}},
      {{u"alice", -1, {}}, {skipped, no_seat, seat0}},
      {{u"", 1234, {}}, {u".transient", no_seat, lobby, u"abc"}},
      {{u"", -1, {0x0001, 0x0001, 0, 0}}, {u".transient", no_seat, seat0, lobby, u"abc"}},
      {{u"", -1, {0, 0, 0x0008, 0x0008}}, {u".transient", no_seat, u"abc"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SelectCacheKeys(cache, c.filter), c.keys);
}

// Entries hold path, name time and creation time. sortAs 0 orders ascending by name time then
// creation time, sortAs 1 descending on both; a and f tie on both and keep their walk order either
// way.
TEST(SortLogList, StableByNameTimeThenCreationTime) {
  const std::vector<LogListEntry> walk = {
      {"a", 20, 5}, {"b", 0, 9}, {"c", 20, 1}, {"d", 10, 7}, {"e", 0, 3}, {"f", 20, 5},
  };
  auto order = [](std::vector<LogListEntry> list, int sortAs) {
    SortLogList(list, sortAs);
    std::string names;
    for (const LogListEntry& e : list) names += e.path;
    return names;
  };
  EXPECT_EQ(order(walk, 0), "ebdcaf");  // undated names first; a before f as walked
  EXPECT_EQ(order(walk, 1), "afcdbe");
}

// A good gzip record yields no error, its text and its game type; an empty file or a bad name
// yields a message naming the full path, unlike the walk's bare name, and the empty file leaves
// text empty.
TEST(ReadListedRecord, NamesTheFailingPath) {
  TempDir dir;
  const std::string good = dir / (Name("2011010100", "0009") + ".mjlog");
  balvek::testing::WriteGzip(good, "<mjloggm/>");
  const std::string empty = dir / (Name("2011010101", "0009") + ".mjlog");
  WriteBytes(empty, "");
  const std::string bad_name = dir / "abc.mjlog";
  WriteBytes(bad_name, "x");

  record::RecordInfo info;
  std::string text;
  EXPECT_EQ(ReadListedRecord({good, 0, 0}, info, text), std::nullopt);
  EXPECT_EQ(text, "<mjloggm/>");
  EXPECT_EQ(info.gameType, 9u);
  EXPECT_EQ(ReadListedRecord({empty, 0, 0}, info, text), "INVALID FILE\r\n" + empty);
  EXPECT_TRUE(text.empty());
  EXPECT_EQ(ReadListedRecord({bad_name, 0, 0}, info, text), "INVALID LOG FILENAME\r\n" + bad_name);
}

class DownloadTest : public ::testing::Test {
 protected:
  void Serve(std::function<void(int, const std::string&)> handler) {
    host_.reset();  // puts the old value back before the new one is set
    server_ = std::make_unique<TestHttpServer>(std::move(handler));
    // Downloads go to the service at this host variable, so each pass reaches only the test
    // server.
    host_ = std::make_unique<ScopedEnv>("BALVEK_SERVICE_HOST", "127.0.0.1:" + std::to_string(server_->port()));
  }
  // Creates an empty file and queues it for download.
  std::string Placeholder(const std::string& name) {
    const std::string path = dir_ / (name + ".mjlog");
    WriteBytes(path, "");
    list_.push_back(path);
    return path;
  }
  int Run() { return DownloadRecords(list_, run_, std::chrono::milliseconds(300)); }

  TempDir dir_;
  std::unique_ptr<TestHttpServer> server_;
  std::unique_ptr<ScopedEnv> host_;
  std::vector<std::string> list_;
  RecordingRun run_;
};

// Begins with the gzip magic bytes; passing a length keeps the embedded zero bytes, which would
// otherwise end the string.
const std::string kGzipBody("\x1f\x8b\x08\x00 record body", 17);

// Each request asks for the part of the name before "&", with the space and the percent sign
// percent-encoded, so the seat never reaches the server. Statuses count remaining over total, 2/2
// then 1/2, and each filled file leaves the list.
TEST_F(DownloadTest, FillsPlaceholdersFromTheRecordAddress) {
  Serve([](int fd, const std::string&) {
    TestHttpServer::Send(fd, "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(kGzipBody.size()) +
                                 "\r\n\r\n" + kGzipBody);
  });
  const std::string first = Placeholder(Name("2011010100", "0009", 2));
  const std::string odd = Placeholder("2011010100gm-0009-0000-aa bb%cc&tw=0");
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(list_.empty());
  EXPECT_EQ(ReadBytes(first), kGzipBody);
  EXPECT_EQ(ReadBytes(odd), kGzipBody);
  const auto requests = server_->requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].rfind("GET /0/log/?2011010100gm-0009-0000-aaaaaaaa HTTP/1.0\r\n", 0), 0u);
  EXPECT_EQ(requests[1].rfind("GET /0/log/?2011010100gm-0009-0000-aa%20bb%25cc HTTP/1.0\r\n", 0), 0u);
  EXPECT_EQ(run_.statuses, (std::vector<std::string>{"Downloading 2/2 " + Name("2011010100", "0009", 2),
                                                     "Downloading 1/2 2011010100gm-0009-0000-aa bb%cc&tw=0"}));
}

// Five 404 answers end the pass with 1 and one error: kDownloadFailed followed by each failed path
// and a CRLF. The sixth placeholder is never requested and stays queued.
TEST_F(DownloadTest, FiveFailuresEndThePass) {
  Serve([](int fd, const std::string&) { TestHttpServer::Send(fd, "HTTP/1.0 404 Not Found\r\n\r\n"); });
  std::string expected = kDownloadFailed;
  for (int i = 0; i < 6; ++i) {
    std::string path = Placeholder(Name("2011010100", "0009", 0, ("aaaaaaa" + std::to_string(i)).c_str()));
    if (i < 5) expected += path + "\r\n";
  }
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(run_.errors, std::vector<std::string>{expected});
  EXPECT_EQ(server_->requests().size(), 5u);
  EXPECT_EQ(list_.size(), 1u);
}

// An empty body shows kEmptyLogFile, a short gzip header or HTML shows kInvalidLogFormat; each
// error is the message followed by the path, and the placeholder stays empty so it can be fetched
// again.
TEST_F(DownloadTest, BodiesThatAreNoRecordEndTheRun) {
  struct Case {
    std::string body;
    const char* message;
  } cases[] = {
      {"", kEmptyLogFile},
      {"\x1f\x8b short", kInvalidLogFormat},
      {"<html>not a record</html>", kInvalidLogFormat},
  };
  for (const Case& c : cases) {
    // The handler captures c by reference; it stays valid because the next Serve replaces this
    // server before c changes.
    Serve([&](int fd, const std::string&) { TestHttpServer::Send(fd, "HTTP/1.0 200 OK\r\n\r\n" + c.body); });
    list_.clear();
    run_.errors.clear();
    const std::string path = Placeholder(Name("2011010100", "0009"));
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(run_.errors, std::vector<std::string>{c.message + path});
    EXPECT_EQ(ReadBytes(path), "");
  }
}

// The server is destroyed at the end of the block, so its port no longer listens; of seven
// placeholders five are tried and two remain queued.
TEST_F(DownloadTest, UnreachableServiceCostsFiveTries) {
  {
    TestHttpServer gone([](int, const std::string&) {});
    host_.reset();
    host_ = std::make_unique<ScopedEnv>("BALVEK_SERVICE_HOST", "127.0.0.1:" + std::to_string(gone.port()));
  }
  for (int i = 0; i < 7; ++i) Placeholder(Name("2011010100", "0009", 0, ("aaaaaaa" + std::to_string(i)).c_str()));
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(list_.size(), 2u);
  ASSERT_EQ(run_.errors.size(), 1u);
  EXPECT_EQ(run_.errors[0].rfind(kDownloadFailed, 0), 0u);
}

}  // namespace
}  // namespace balvek::analysis
