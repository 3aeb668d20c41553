/*
 * Tests the LogAnaCache store on one gzip file in a temporary folder. Keys beginning with '.' or
 * '#' are kept in memory but are neither saved nor make the store dirty, and "!STATUS::" keys are
 * not stored at all. Records are kept in UTF-16 code unit order and saved as a version of 1000
 * followed by key, value and player. A load keeps every complete record before any damage. A save
 * writes only after a lasting change and goes through a ".new" file, so a failed write leaves the
 * old file; failures are shown in one dialog until a save succeeds. Background saves and stores of
 * two processes on one file lose nothing.
 */
#include "analysis/LogAnaCache.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

#include "analysis/CacheLayout.h"
#include "analysis/GzipFiles.h"
#include "fakes/DebugLogListener.h"
#include "fakes/RecordingDialogs.h"
#include "fakes/TempDir.h"
#include "platform/Dialogs.h"
#include "platform/Folders.h"

namespace balvek::analysis {
namespace {

using balvek::testing::ReadBytes;
using balvek::testing::ReadGzip;
using balvek::testing::TempDir;
using balvek::testing::WriteGzip;

using Layout = balvek::testing::CacheLayout;

// Keys in ForEach order, which KeysOrderByUtf16CodeUnits shows is code unit order.
std::vector<std::u16string> Keys(const LogAnaCache& cache) {
  std::vector<std::u16string> keys;
  cache.ForEach([&](const std::u16string& key, const CacheEntry&) { keys.push_back(key); });
  return keys;
}

// RecordingDialogs records the message boxes the store shows, so the failure tests can check their
// count and fields.
class CacheTest : public ::testing::Test {
 protected:
  CacheTest() : path_(dir_ / "00.dat") {}

  TempDir dir_;
  std::string path_;
  balvek::testing::RecordingDialogs dialogs_;
};

TEST_F(CacheTest, SetAndGetFollowTheKindsOfKeys) {
  LogAnaCache cache(path_);
  EXPECT_EQ(cache.Get(u"missing"), std::nullopt);
  cache.Set(u"empty", u"", u"p");
  EXPECT_EQ(cache.Get(u"empty"), u"");
  EXPECT_FALSE(cache.dirty());  // the value did not change from empty

  cache.Set(u".seen", u"1", std::nullopt);
  cache.Set(u"#tmp", u"1", std::nullopt);
  EXPECT_EQ(cache.Get(u".seen"), u"1");
  EXPECT_FALSE(cache.dirty());
  // A "!STATUS::" key is not stored, so reading it back gives nothing.
  cache.Set(u"!STATUS::X", u"1", std::nullopt);
  EXPECT_EQ(cache.Get(u"!STATUS::X"), std::nullopt);

  cache.Set(u"rec", u"v1", u"alice");
  EXPECT_TRUE(cache.dirty());
  cache.Set(u"rec", u"v1", u"bob");  // same value: the player stays
  cache.Set(u"rec2", u"v", std::nullopt);
  cache.Set(u"rec2", u"w", u"carol");  // new value with a player
  cache.Set(u"rec2", u"x", std::nullopt);  // new value without: player kept
  std::map<std::u16string, std::u16string> players;
  cache.ForEach([&](const std::u16string& key, const CacheEntry& e) { players[key] = e.player; });
  EXPECT_EQ(players[u"rec"], u"alice");
  EXPECT_EQ(players[u"rec2"], u"carol");
}

TEST_F(CacheTest, KeysOrderByUtf16CodeUnits) {
  LogAnaCache cache(path_);
  // U+FF21 sorts after the surrogate pair of U+1F600 in code units, though
  // before it in code points.
  for (std::u16string key : {u"b", u"\uFF21", u"ab", u"a", u"\U0001F600", u"B"}) cache.Set(key, u"v", std::nullopt);
  // 'B' (0x42) sorts before 'a' (0x61), and the surrogate unit 0xD83D before 0xFF21.
  EXPECT_EQ(Keys(cache), (std::vector<std::u16string>{u"B", u"a", u"ab", u"b", u"\U0001F600", u"\uFF21"}));
}

TEST_F(CacheTest, SavedFileHasTheExactLayout) {
  LogAnaCache cache(path_);
  cache.Set(u"2011010100gm-0009-0000-aaaaaaaa&tw=0", u"{\"x\":1}", u"alice");
  cache.Set(u"abc", u"\u6771", std::nullopt);
  cache.Set(u"empty", u"", std::nullopt);
  cache.Set(u".transient", u"t", std::nullopt);
  cache.Set(u"#also", u"t", std::nullopt);
  ASSERT_TRUE(cache.Save());
  EXPECT_FALSE(cache.dirty());

  const std::string file = ReadBytes(path_);
  ASSERT_GT(file.size(), 10u);
  // The gzip magic bytes followed by the deflate method.
  EXPECT_EQ(file.substr(0, 3), "\x1f\x8b\x08");
  EXPECT_EQ(file[8], 2);  // XFL: written at the highest compression level
  // Only the two lasting, non-empty entries are written: '2' sorts before 'a', and a missing
  // player is written as empty text.
  EXPECT_EQ(ReadGzip(path_), Layout()
                                 .U32(1000)
                                 .Record(u"2011010100gm-0009-0000-aaaaaaaa&tw=0", u"{\"x\":1}", u"alice")
                                 .Record(u"abc", u"\u6771", u"")
                                 .bytes);
  // The temporary ".new" file is gone once the save has replaced the file.
  EXPECT_FALSE(platform::PathExists(path_ + ".new"));
}

// The third record is 32 bytes ("key2" 4+8, "value" 4+10, "p" 4+2); cutting 25 bytes ends inside
// its key, cutting 20 ends right after it, and both leave 2 records.
TEST_F(CacheTest, LoadKeepsEveryCompleteRecordBeforeTheDamage) {
  Layout full = Layout().U32(1000);
  for (int i = 0; i < 3; ++i) full.Record(u"key" + std::u16string(1, u'0' + i), u"value", u"p");
  const std::string whole = full.bytes;
  struct Case {
    const char* name;
    std::string content;
    std::size_t loaded;
  } cases[] = {
      {"whole", whole, 3},
      {"cut inside the third key", whole.substr(0, whole.size() - 25), 2},
      {"cut after the third key", whole.substr(0, whole.size() - 20), 2},
      {"absurd length", Layout().U32(1000).Record(u"key0", u"value", u"").U32(0xFFFFFFF0u).bytes + "xy", 1},
      {"version 999", Layout().U32(999).Record(u"a", u"b", u"").bytes, 0},
      {"shorter than a version", "\xE8\x03", 0},
      {"empty", "", 0},
  };
  for (const Case& c : cases) {
    WriteGzip(path_, c.content);
    LogAnaCache cache(path_);
    cache.Load();
    EXPECT_EQ(cache.size(), c.loaded) << c.name;
    // A load never makes the store dirty, not even one that dropped damaged records.
    EXPECT_FALSE(cache.dirty()) << c.name;
    if (c.loaded > 0) {
      EXPECT_EQ(cache.Get(u"key0"), u"value") << c.name;
    }
  }
  balvek::testing::DebugLogListener log;
  WriteGzip(path_, Layout().U32(999).Record(u"a", u"b", u"").bytes);
  LogAnaCache old(path_);
  old.Load();
  // A version mismatch loads nothing and logs the count loaded and the versions found and
  // expected.
  EXPECT_TRUE(log.Saw("LogAnaCache Load 0 / dwVersion=999/1000\r\n"));
  // A file that does not exist loads as an empty store.
  LogAnaCache missing(dir_ / "absent.dat");
  missing.Load();
  EXPECT_EQ(missing.size(), 0u);
}

// A compressed stream cut in the middle: what zlib delivers before the cut
// loads, each entry whole and right.
TEST_F(CacheTest, CutCompressedStreamLoadsWhatCameBefore) {
  // Each value is "v" plus the number three times, so every entry that loads can be checked
  // against its own key.
  LogAnaCache cache(path_);
  constexpr int kEntries = 5000;
  for (int i = 0; i < kEntries; ++i) {
    std::u16string n;
    for (char c : std::to_string(i * 7919 % 100003)) n += static_cast<char16_t>(c);
    cache.Set(u"k" + n, u"v" + n + n + n, u"p");
  }
  ASSERT_TRUE(cache.Save());
  const std::string file = ReadBytes(path_);
  // Keeps the first half of the compressed bytes, cutting the deflate stream in the middle.
  balvek::testing::WriteBytes(path_, file.substr(0, file.size() / 2));
  LogAnaCache cut(path_);
  cut.Load();
  EXPECT_GT(cut.size(), 0u);
  EXPECT_LT(cut.size(), static_cast<std::size_t>(kEntries));
  cut.ForEach([&](const std::u16string& key, const CacheEntry& entry) {
    EXPECT_EQ(entry.value, u"v" + key.substr(1) + key.substr(1) + key.substr(1));
  });
}

// A store whose only changes are transient keys logs SKIP SAVE, reports success and creates no
// file; a Clear makes it dirty and saves a file holding only the version.
TEST_F(CacheTest, SaveOnlyWhatChangedAndClearLeavesTheVersion) {
  {
    LogAnaCache cache(path_);
    cache.Set(u".only", u"transient", std::nullopt);
    balvek::testing::DebugLogListener log;
    EXPECT_TRUE(cache.Save());
    EXPECT_TRUE(log.Saw("SKIP SAVE\r\n"));
    EXPECT_FALSE(platform::PathExists(path_));  // nothing lasting changed
    cache.Set(u"a", u"1", std::nullopt);
    ASSERT_TRUE(cache.Save());
  }
  LogAnaCache cache(path_);
  cache.Load();
  EXPECT_EQ(cache.Get(u"a"), u"1");
  EXPECT_EQ(cache.Get(u".only"), std::nullopt);
  cache.Clear();
  EXPECT_TRUE(cache.dirty());
  ASSERT_TRUE(cache.Save());
  EXPECT_EQ(ReadGzip(path_), Layout().U32(1000).bytes);
}

// With ".new" pointing at /dev/full the write fails: Save returns false, shows one box with no
// owner, the old file stays and the store stays dirty.
TEST_F(CacheTest, FailedSaveLeavesThePreviousFile) {
  LogAnaCache cache(path_);
  cache.Set(u"a", u"1", std::nullopt);
  ASSERT_TRUE(cache.Save());
  const std::string before = ReadBytes(path_);

  // The new file lands on a full device.
  ASSERT_EQ(symlink("/dev/full", (path_ + ".new").c_str()), 0);
  cache.Set(u"b", std::u16string(100000, u'x'), std::nullopt);
  EXPECT_FALSE(cache.Save());
  ASSERT_EQ(dialogs_.boxes.size(), 1u);
  EXPECT_EQ(dialogs_.boxes[0].text, "SaveCache failed\r\n");
  EXPECT_EQ(dialogs_.boxes[0].owner, platform::kNoWindow);
  EXPECT_EQ(dialogs_.boxes[0].caption, "");
  EXPECT_EQ(dialogs_.boxes[0].flags, platform::MB_OK);
  EXPECT_EQ(ReadBytes(path_), before);
  EXPECT_TRUE(cache.dirty());

  // A new file that cannot be made at all: silent, and still nothing lost.
  platform::CreateFolder(path_ + ".new");
  // The failure was already shown, so this second failure adds no box; nothing is lost either.
  EXPECT_FALSE(cache.Save());
  EXPECT_EQ(dialogs_.boxes.size(), 1u);
  EXPECT_EQ(ReadBytes(path_), before);

  // With the folder gone, the save succeeds and both entries reach the file.
  rmdir((path_ + ".new").c_str());
  EXPECT_TRUE(cache.Save());
  LogAnaCache reloaded(path_);
  reloaded.Load();
  EXPECT_EQ(reloaded.size(), 2u);
}

// Saves written by the store's thread while the page goes on changing it.
TEST_F(CacheTest, BackgroundSavesLoseNothingMadeMeanwhile) {
  constexpr std::size_t kEntries = 20000;  // long enough to save that the next set comes while it runs
  LogAnaCache cache(path_);
  for (std::size_t i = 0; i < kEntries; ++i) {
    const std::string key = "record-" + std::to_string(i);
    cache.Set(std::u16string(key.begin(), key.end()), u"a result of some length, as pages store", u"player");
  }
  // The Set right after the request comes while the save thread is writing; after the wait, a
  // fresh load must see it, from the file or the journal.
  cache.SaveInBackground();
  cache.Set(u"during", u"1", std::nullopt);
  ASSERT_TRUE(cache.WaitForSave());
  {
    // The process ends here without another save: file and journal hold everything.
    LogAnaCache after(path_);
    after.Load();
    EXPECT_EQ(after.size(), kEntries + 1);
    EXPECT_EQ(after.Get(u"during"), u"1");
    EXPECT_EQ(after.Get(u"record-0"), u"a result of some length, as pages store");
  }

  // A request made while a save is in flight is made after it.
  cache.Set(u"record-0", u"changed", std::nullopt);
  cache.SaveInBackground();
  cache.Set(u"later", u"2", std::nullopt);
  cache.SaveInBackground();
  ASSERT_TRUE(cache.WaitForSave());
  EXPECT_FALSE(cache.dirty());
  EXPECT_EQ(std::filesystem::file_size(path_ + ".journal"), 0u);
  LogAnaCache reloaded(path_);
  reloaded.Load();
  EXPECT_EQ(reloaded.size(), kEntries + 2);
  EXPECT_EQ(reloaded.Get(u"record-0"), u"changed");
  EXPECT_EQ(reloaded.Get(u"later"), u"2");
  EXPECT_TRUE(dialogs_.boxes.empty());
}

// A background failure shows nothing when requested; WaitForSave returns false and shows the box
// then.
TEST_F(CacheTest, FailedBackgroundSaveIsShownByTheNextWait) {
  LogAnaCache cache(path_);
  cache.Set(u"a", u"1", std::nullopt);
  ASSERT_TRUE(cache.Save());
  const std::string before = ReadBytes(path_);
  ASSERT_EQ(symlink("/dev/full", (path_ + ".new").c_str()), 0);
  cache.Set(u"b", std::u16string(100000, u'x'), std::nullopt);

  cache.SaveInBackground();
  EXPECT_TRUE(dialogs_.boxes.empty());
  EXPECT_FALSE(cache.WaitForSave());
  ASSERT_EQ(dialogs_.boxes.size(), 1u);
  EXPECT_EQ(dialogs_.boxes[0].text, "SaveCache failed\r\n");
  EXPECT_EQ(ReadBytes(path_), before);
  EXPECT_TRUE(cache.dirty());

  // With the link removed, the save succeeds without a further box and both entries are in the
  // file.
  unlink((path_ + ".new").c_str());
  EXPECT_TRUE(cache.Save());
  EXPECT_EQ(dialogs_.boxes.size(), 1u);
  LogAnaCache reloaded(path_);
  reloaded.Load();
  EXPECT_EQ(reloaded.size(), 2u);
}

// A page that goes on storing while the disk stays full hears of it once;
// after a save that succeeds, a new failure is shown again.
TEST_F(CacheTest, AFailureIsShownOnceUntilASaveSucceeds) {
  LogAnaCache cache(path_);
  ASSERT_EQ(symlink("/dev/full", (path_ + ".new").c_str()), 0);
  cache.Set(u"a", std::u16string(100000, u'x'), std::nullopt);
  cache.SaveInBackground();
  EXPECT_FALSE(cache.WaitForSave());
  // Each attempt must be able to make the link again, so a failed save leaves no ".new" behind;
  // neither attempt adds a box.
  for (int attempt = 0; attempt < 2; ++attempt) {
    ASSERT_EQ(symlink("/dev/full", (path_ + ".new").c_str()), 0);
    cache.Set(u"b", std::u16string(100000, u'0' + attempt), std::nullopt);
    EXPECT_FALSE(cache.Save());
  }
  EXPECT_EQ(dialogs_.boxes.size(), 1u);

  // A successful save resets the once rule: the next failure shows a second box.
  EXPECT_TRUE(cache.Save());
  ASSERT_EQ(symlink("/dev/full", (path_ + ".new").c_str()), 0);
  cache.Set(u"c", std::u16string(100000, u'y'), std::nullopt);
  EXPECT_FALSE(cache.Save());
  ASSERT_EQ(dialogs_.boxes.size(), 2u);
  EXPECT_EQ(dialogs_.boxes[1].text, "SaveCache failed\r\n");
}

// Two stores on one file stand for two processes of the client: neither
// save overwrites what the other saved.
TEST_F(CacheTest, SavesOfTwoProcessesMerge) {
  {
    LogAnaCache seed(path_);
    seed.Set(u"shared", u"old", std::nullopt);
    seed.Set(u"gone", u"x", std::nullopt);
    ASSERT_TRUE(seed.Save());
  }
  // Both stores load the seeded file. Saving second takes in first's saved changes, keeps "gone",
  // which neither changed, and adopts first's newer "shared".
  LogAnaCache first(path_), second(path_);
  first.Load();
  second.Load();
  first.Set(u"from-first", u"1", std::nullopt);
  first.Set(u"shared", u"new", std::nullopt);
  ASSERT_TRUE(first.Save());
  second.Set(u"from-second", u"2", std::nullopt);
  ASSERT_TRUE(second.Save());
  EXPECT_EQ(second.Get(u"shared"), u"new");  // took the other's newer value

  LogAnaCache check(path_);
  check.Load();
  EXPECT_EQ(Keys(check), (std::vector<std::u16string>{u"from-first", u"from-second", u"gone", u"shared"}));
  EXPECT_EQ(check.Get(u"shared"), u"new");

  // A clear is the whole store's new state.
  first.Clear();
  first.Set(u"after-clear", u"1", std::nullopt);
  ASSERT_TRUE(first.Save());
  second.Set(u"late", u"3", std::nullopt);
  ASSERT_TRUE(second.Save());
  LogAnaCache last(path_);
  last.Load();
  EXPECT_EQ(Keys(last), (std::vector<std::u16string>{u"after-clear", u"late"}));
}

}  // namespace
}  // namespace balvek::analysis
