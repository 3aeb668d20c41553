// A cache file that cannot be read whole is renamed aside before anything
// is written over it; what could be read is loaded and saved as the new file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "analysis/CacheLayout.h"
#include "analysis/GzipFiles.h"
#include "analysis/LogAnaCache.h"
#include "fakes/DebugLogListener.h"
#include "fakes/RecordingDialogs.h"
#include "fakes/TempDir.h"
#include "platform/Folders.h"

namespace balvek::analysis {
namespace {

using balvek::testing::CacheLayout;
using balvek::testing::ReadBytes;
using balvek::testing::ReadGzip;
using balvek::testing::TempDir;
using balvek::testing::WriteBytes;
using balvek::testing::WriteGzip;

using Entries = std::map<std::u16string, std::u16string>;

Entries EntriesOf(const LogAnaCache& cache) {
  Entries entries;
  cache.ForEach([&](const std::u16string& key, const CacheEntry& entry) { entries[key] = entry.value; });
  return entries;
}

std::u16string Numbered(const char16_t* prefix, int i) {
  std::u16string text = prefix;
  for (char c : std::to_string(i)) text += static_cast<char16_t>(c);
  return text;
}

std::string RandomBytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random() & 0xFF);
  return bytes;
}

// The names of the copies kept aside in `folder`, sorted.
std::vector<std::string> KeptNames(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("00.dat.damaged-")) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

class DamagedCacheFileTest : public ::testing::Test {
 protected:
  DamagedCacheFileTest() : path_(dir_ / "00.dat") {}

  // A whole file's bytes, written by zlib as any program would.
  std::string GzipOf(const std::string& content) {
    const std::string scratch = dir_ / "scratch.gz";
    WriteGzip(scratch, content);
    std::string bytes = ReadBytes(scratch);
    std::filesystem::remove(scratch);
    return bytes;
  }

  TempDir dir_;
  std::string path_;
  balvek::testing::RecordingDialogs dialogs_;
};

TEST_F(DamagedCacheFileTest, EachKindOfDamageIsKeptByteForByteAndWhatCouldBeReadLoads) {
  CacheLayout three = CacheLayout().U32(1000);
  Entries threeEntries;
  for (int i = 0; i < 3; ++i) {
    three.Record(Numbered(u"key", i), Numbered(u"value", i), u"p");
    threeEntries[Numbered(u"key", i)] = Numbered(u"value", i);
  }
  CacheLayout many = CacheLayout().U32(1000);
  Entries manyEntries;
  for (int i = 1000; i < 4000; ++i) {
    many.Record(Numbered(u"k", i), Numbered(u"a value that takes some room ", i * 7919), u"");
    manyEntries[Numbered(u"k", i)] = Numbered(u"a value that takes some room ", i * 7919);
  }
  const std::string manyGzip = GzipOf(many.bytes);
  const std::string threeGzip = GzipOf(three.bytes);

  struct Case {
    const char* name;
    std::string bytes;  // the file as found
    bool kept;
    Entries whole;    // what the file holds when whole
    int readable;     // entries of it that load; -1: some, not all
  } cases[] = {
      {"whole", threeGzip, false, threeEntries, 3},
      {"random bytes", RandomBytes(5000, 7), true, {}, 0},
      {"gzip stream cut short", manyGzip.substr(0, manyGzip.size() / 2), true, manyEntries, -1},
      {"gzip trailer cut off", threeGzip.substr(0, threeGzip.size() - 4), true, threeEntries, 3},
      {"another version", GzipOf(CacheLayout().U32(999).Record(u"key0", u"value0", u"").bytes), true, {}, 0},
      {"a record cut in half", GzipOf(three.bytes.substr(0, three.bytes.size() - 9)), true, threeEntries, 2},
      {"uncompressed content", three.bytes, true, threeEntries, 3},
      {"a gzip stream without content", GzipOf(""), true, {}, 0},
      // Nothing to keep: what a crash before the first write leaves.
      {"zero bytes", "", false, {}, 0},
  };
  const std::regex keptName(R"(00\.dat\.damaged-\d{8}-\d{6}(-\d+)?)");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& name : KeptNames(dir_.path())) std::filesystem::remove(dir_ / name);
    WriteBytes(path_, c.bytes);
    balvek::testing::DebugLogListener log;
    LogAnaCache cache(path_);
    cache.Load();

    const Entries loaded = EntriesOf(cache);
    if (c.readable >= 0) {
      EXPECT_EQ(loaded.size(), static_cast<std::size_t>(c.readable));
    } else {
      EXPECT_GT(loaded.size(), 0u);
      EXPECT_LT(loaded.size(), c.whole.size());
    }
    for (const auto& [key, value] : loaded) EXPECT_EQ(c.whole.at(key), value);
    EXPECT_FALSE(cache.dirty());
    EXPECT_TRUE(dialogs_.boxes.empty());

    const std::vector<std::string> kept = cache.TakeKeptCopies();
    EXPECT_TRUE(cache.TakeKeptCopies().empty()) << "told once";
    if (!c.kept) {
      EXPECT_TRUE(kept.empty());
      EXPECT_TRUE(KeptNames(dir_.path()).empty());
      EXPECT_EQ(ReadBytes(path_), c.bytes) << "left as it was";
      continue;
    }
    ASSERT_EQ(kept.size(), 1u);
    const std::filesystem::path keptPath(kept[0]);
    EXPECT_TRUE(keptPath.is_absolute());
    EXPECT_TRUE(std::filesystem::equivalent(keptPath.parent_path(), dir_.path()));
    EXPECT_TRUE(std::regex_match(keptPath.filename().string(), keptName)) << kept[0];
    EXPECT_EQ(ReadBytes(kept[0]), c.bytes);
    EXPECT_TRUE(log.Saw("LogAnaCache kept the damaged file as " + kept[0] + "\r\n"));
    // The new file is whole and holds what could be read: loading it again
    // keeps nothing aside.
    ReadGzip(path_);
    LogAnaCache again(path_);
    again.Load();
    EXPECT_EQ(EntriesOf(again), loaded);
    EXPECT_TRUE(again.TakeKeptCopies().empty());
    EXPECT_EQ(KeptNames(dir_.path()).size(), 1u);
  }
}

// Root reads every file: the store that meets the unreadable file runs in a
// child without root's rights.
TEST_F(DamagedCacheFileTest, AFileThatCannotBeReadIsKept) {
  const std::string bytes = GzipOf(CacheLayout().U32(1000).Record(u"key", u"value", u"").bytes);
  WriteBytes(path_, bytes);
  ASSERT_EQ(chmod(path_.c_str(), 0), 0);
  ASSERT_EQ(chmod(dir_.path().c_str(), 0777), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
    LogAnaCache cache(path_);
    cache.Load();
    const std::vector<std::string> kept = cache.TakeKeptCopies();
    _exit(cache.size() == 0 && kept.size() == 1 && ReadGzip(path_) == CacheLayout().U32(1000).bytes ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "cannot give up root's rights here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const std::vector<std::string> kept = KeptNames(dir_.path());
  ASSERT_EQ(kept.size(), 1u);
  ASSERT_EQ(chmod((dir_ / kept[0]).c_str(), 0600), 0);
  EXPECT_EQ(ReadBytes(dir_ / kept[0]), bytes);
}

// Changes of a process that ended without saving are replayed over what
// could be read; a clear among them does not let the damaged file go.
TEST_F(DamagedCacheFileTest, TheJournalIsReplayedOverWhatCouldBeRead) {
  {
    LogAnaCache ended(path_);
    ended.Set(u"gone", u"1", std::nullopt);
    ended.Clear();
    ended.Set(u"journaled", u"2", u"p");
  }
  const std::string damaged = GzipOf(CacheLayout().U32(1000).Record(u"read", u"3", u"").bytes + "\x05");
  WriteBytes(path_, damaged);
  LogAnaCache cache(path_);
  cache.Load();
  EXPECT_EQ(EntriesOf(cache), (Entries{{u"journaled", u"2"}}));
  EXPECT_TRUE(cache.dirty());
  const std::vector<std::string> kept = cache.TakeKeptCopies();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(ReadBytes(kept[0]), damaged);
  ASSERT_TRUE(cache.Save());
  EXPECT_EQ(ReadBytes(kept[0]), damaged);
  EXPECT_EQ(KeptNames(dir_.path()).size(), 1u);
  LogAnaCache reloaded(path_);
  reloaded.Load();
  EXPECT_EQ(EntriesOf(reloaded), (Entries{{u"journaled", u"2"}}));
}

// When what could be read cannot be written, the damaged file stays where it
// is, and the next save keeps it aside before it writes.
TEST_F(DamagedCacheFileTest, AFailedWriteLeavesTheDamagedFileInPlaceUntilASaveKeepsIt) {
  const std::string damaged = GzipOf(CacheLayout().U32(1000).Record(u"read", u"1", u"").bytes + "\x01\x00");
  WriteBytes(path_, damaged);
  ASSERT_EQ(symlink("/dev/full", (path_ + ".new").c_str()), 0);
  LogAnaCache cache(path_);
  cache.Load();
  EXPECT_EQ(cache.Get(u"read"), u"1");
  EXPECT_TRUE(cache.TakeKeptCopies().empty());
  EXPECT_EQ(ReadBytes(path_), damaged);
  EXPECT_TRUE(cache.dirty());
  EXPECT_TRUE(dialogs_.boxes.empty()) << "the save that follows reports";

  cache.Set(u"later", u"2", std::nullopt);
  ASSERT_TRUE(cache.Save());
  const std::vector<std::string> kept = cache.TakeKeptCopies();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(ReadBytes(kept[0]), damaged);
  LogAnaCache reloaded(path_);
  reloaded.Load();
  EXPECT_EQ(EntriesOf(reloaded), (Entries{{u"later", u"2"}, {u"read", u"1"}}));
}

// Another process, or anything else, left a damaged file after this store
// loaded: its save keeps that file aside too.
TEST_F(DamagedCacheFileTest, ADamagedFileFoundWhenSavingIsKept) {
  LogAnaCache cache(path_);
  cache.Load();
  cache.Set(u"a", u"1", std::nullopt);
  ASSERT_TRUE(cache.Save());
  const std::string damaged = RandomBytes(3000, 11);
  WriteBytes(path_, damaged);
  cache.Set(u"b", u"2", std::nullopt);
  cache.SaveInBackground();
  ASSERT_TRUE(cache.WaitForSave());
  const std::vector<std::string> kept = cache.TakeKeptCopies();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(ReadBytes(kept[0]), damaged);
  LogAnaCache reloaded(path_);
  reloaded.Load();
  EXPECT_EQ(EntriesOf(reloaded), (Entries{{u"a", u"1"}, {u"b", u"2"}}));
  EXPECT_TRUE(reloaded.TakeKeptCopies().empty());
}

TEST_F(DamagedCacheFileTest, OnlyTheThreeNewestCopiesAreKept) {
  const std::vector<std::string> older = {"00.dat.damaged-20190101-000000", "00.dat.damaged-20200101-000000",
                                          "00.dat.damaged-20210101-000000"};
  for (const std::string& name : older) WriteBytes(dir_ / name, name);
  WriteBytes(dir_ / "00.dat.damaged", "not a kept copy");
  std::vector<std::string> newest;
  for (unsigned seed = 1; seed <= 3; ++seed) {
    WriteBytes(path_, RandomBytes(100, seed));
    LogAnaCache cache(path_);
    cache.Load();
    const std::vector<std::string> kept = cache.TakeKeptCopies();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(ReadBytes(kept[0]), RandomBytes(100, seed));
    newest.push_back(std::filesystem::path(kept[0]).filename().string());
    std::vector<std::string> expected(older.begin() + seed, older.end());
    expected.insert(expected.end(), newest.begin(), newest.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(KeptNames(dir_.path()), expected) << seed;
  }
  // Kept within one second: each copy has a name of its own.
  EXPECT_EQ(std::set<std::string>(newest.begin(), newest.end()).size(), 3u);
  EXPECT_EQ(ReadBytes(dir_ / "00.dat.damaged"), "not a kept copy");
}

}  // namespace
}  // namespace balvek::analysis
