#include "analysis/CacheJournal.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "analysis/LogAnaCache.h"
#include "fakes/TempDir.h"

namespace balvek::analysis {
namespace {

using balvek::testing::TempDir;

class CacheJournalTest : public ::testing::Test {
 protected:
  CacheJournalTest() : path_(dir_ / "00.dat") {}

  std::uintmax_t JournalSize() const { return std::filesystem::file_size(path_ + ".journal"); }

  TempDir dir_;
  std::string path_;
};

// A process that changed the store and was killed before any save: the
// next process's load has every lasting change, in the order made.
TEST_F(CacheJournalTest, ChangesOfAKilledProcessSurviveIntoTheNextLoad) {
  {
    LogAnaCache saved(path_);
    saved.Set(u"kept", u"from-file", std::nullopt);
    saved.Set(u"dropped", u"by-clear", std::nullopt);
    ASSERT_TRUE(saved.Save());
  }
  ASSERT_EQ(JournalSize(), 0u) << "a save empties the journal";

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    LogAnaCache cache(path_);
    cache.Load();
    cache.Clear();
    cache.Set(u"kept", u"again", std::nullopt);
    cache.Set(u"a", u"1", u"player-a");
    cache.Set(u"a", u"2", u"player-b");
    cache.Set(u"a", u"2", u"ignored: same value");
    cache.Set(u".transient", u"x", std::nullopt);
    cache.Set(u"#transient", u"y", std::nullopt);
    raise(SIGKILL);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));

  LogAnaCache next(path_);
  next.Load();
  std::vector<std::pair<std::u16string, std::u16string>> seen;
  next.ForEach([&](const std::u16string& key, const CacheEntry& entry) { seen.emplace_back(key, entry.player); });
  EXPECT_EQ(seen, (std::vector<std::pair<std::u16string, std::u16string>>{{u"a", u"player-b"}, {u"kept", u""}}));
  EXPECT_EQ(next.Get(u"a"), u"2");
  EXPECT_EQ(next.Get(u"kept"), u"again");
  EXPECT_TRUE(next.dirty()) << "the replayed changes still have to reach the file";

  ASSERT_TRUE(next.Save());
  EXPECT_EQ(JournalSize(), 0u);
  LogAnaCache fromFile(path_);
  fromFile.Load();
  EXPECT_EQ(fromFile.Get(u"a"), u"2");
  EXPECT_EQ(fromFile.Get(u"dropped"), std::nullopt);
  EXPECT_FALSE(fromFile.dirty());
}

// Two processes at once: one saves, the other is killed later. The save
// takes in the other's journaled changes before it empties the journal.
TEST_F(CacheJournalTest, ASaveKeepsTheUnsavedChangesOfAnotherProcess) {
  LogAnaCache first(path_), second(path_);
  first.Load();
  second.Load();
  second.Set(u"from-second", u"2", std::nullopt);
  first.Set(u"from-first", u"1", std::nullopt);
  second.Set(u"shared", u"second", std::nullopt);
  first.Set(u"shared", u"first", std::nullopt);  // the later change wins
  ASSERT_TRUE(first.Save());
  EXPECT_EQ(first.Get(u"from-second"), u"2");

  LogAnaCache check(path_);
  check.Load();
  EXPECT_EQ(check.Get(u"from-first"), u"1");
  EXPECT_EQ(check.Get(u"from-second"), u"2");
  EXPECT_EQ(check.Get(u"shared"), u"first");

  // The other's change the last in the journal, after this one's own.
  first.Set(u"again-first", u"3", std::nullopt);
  second.Set(u"late-second", u"4", std::nullopt);
  ASSERT_TRUE(first.Save());
  LogAnaCache late(path_);
  late.Load();
  EXPECT_EQ(late.Get(u"again-first"), u"3");
  EXPECT_EQ(late.Get(u"late-second"), u"4");
}

TEST_F(CacheJournalTest, ARecordCutShortEndsTheReplay) {
  {
    CacheJournal journal(path_ + ".journal");
    ASSERT_TRUE(journal.AppendSet(u"a", u"1", std::nullopt));
    ASSERT_TRUE(journal.AppendSet(u"b", u"2", u"p"));
  }
  // Cut the last record anywhere: the first stays, the second goes.
  const std::uintmax_t full = JournalSize();
  for (std::uintmax_t cut = full - 1; cut > full - 10; --cut) {
    std::filesystem::resize_file(path_ + ".journal", cut);
    LogAnaCache cache(path_);
    cache.Load();
    EXPECT_EQ(cache.Get(u"a"), u"1") << cut;
    EXPECT_EQ(cache.Get(u"b"), std::nullopt) << cut;
  }
  // A length that claims more than the file holds, then garbage.
  {
    std::ofstream out(path_ + ".journal", std::ios::binary | std::ios::trunc);
    out.write("\xff\xff\xff\x7f" "S", 5);
  }
  CacheJournal journal(path_ + ".journal");
  EXPECT_EQ(journal.Replay([](const JournalChange&) { ADD_FAILURE() << "nothing complete to apply"; }), 0u);
}

}  // namespace
}  // namespace balvek::analysis
