/*
 * Tests EnterDataFolder, which makes the program's data folder under the XDG data home the working
 * directory and decides from the program path whether game client mode is on. Each test gets a
 * temporary home with XDG_DATA_HOME pointing into it, plus a dialog recorder that catches message
 * boxes. When no base folder can be used, EnterDataFolder shows a box and returns false.
 */
#include "app/DataFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "fakes/RecordingDialogs.h"
#include "fakes/ScopedEnv.h"
#include "fakes/TempDir.h"

namespace balvek::app {
namespace {

// Start-up in a data folder of its own; the working directory comes back
// afterwards.
class DataFolderTest : public ::testing::Test {
 protected:
  // Tests change the working directory, so it is restored here. before_ is captured when the
  // fixture is built, before any test body runs.
  ~DataFolderTest() override { std::filesystem::current_path(before_); }

  testing::TempDir home;
  testing::ScopedEnv xdg{"XDG_DATA_HOME", home / "share"};
  testing::RecordingDialogs dialogs;
  // The expected data folder: the XDG data home followed by the fixed relative path.
  const std::string data = home / "share/D-ORB/balvek/app";

 private:
  std::filesystem::path before_ = std::filesystem::current_path();
};

TEST_F(DataFolderTest, StartedElsewhereGoesToTheDataFolderAsTheGameClient) {
  std::filesystem::current_path(home.path());
  ASSERT_TRUE(EnterDataFolder("/usr/bin/logana"));
  EXPECT_EQ(std::filesystem::current_path(), data);
  // Started outside the data folder, the name "logana" does not turn game client mode off.
  EXPECT_TRUE(GameClientMode()) << "the name counts only when started in the data folder";
}

TEST_F(DataFolderTest, OnlyLoganaStartedInTheDataFolderIsTheAnalyzerAlone) {
  std::filesystem::current_path(home.path());
  ASSERT_TRUE(EnterDataFolder("/opt/balvek"));
  struct Case {
    const char* program;
    bool gameClient;
  };
  // Only the exact lowercase name logana, with or without .exe, started from inside the data
  // folder turns game client mode off. "LogAna" and "logana2" do not, so the match is exact and
  // case-sensitive.
  const Case cases[] = {{"/opt/x/logana", false}, {"/opt/x/logana.exe", false}, {"/opt/x/LogAna", true},
                        {"/opt/x/logana2", true},  {"/opt/x/balvek", true}};
  for (const Case& c : cases) {
    ASSERT_TRUE(EnterDataFolder(c.program));
    EXPECT_EQ(GameClientMode(), c.gameClient) << c.program;
  }
  EXPECT_TRUE(dialogs.boxes.empty());
}

// Without XDG_DATA_HOME, the base is HOME/.local/share. Each level missing under the fresh home is
// created.
TEST_F(DataFolderTest, AFreshAccountGetsItsDataFolderBaseWithPrivateParents) {
  testing::ScopedEnv unset("XDG_DATA_HOME", nullptr);
  testing::ScopedEnv fresh("HOME", home / "fresh");
  ASSERT_TRUE(EnterDataFolder("/opt/balvek"));
  EXPECT_EQ(std::filesystem::current_path(), home / "fresh/.local/share/D-ORB/balvek/app");
  for (const char* level : {"fresh", "fresh/.local", "fresh/.local/share"}) {
    const auto permissions = std::filesystem::status(home / level).permissions();
    // Masking with perms::all drops the special bits; what remains must be exactly owner read,
    // write and execute.
    EXPECT_EQ(permissions & std::filesystem::perms::all, std::filesystem::perms::owner_all) << level;
  }
  EXPECT_TRUE(dialogs.boxes.empty());
}

// An XDG_DATA_HOME that cannot be created ends the start with a single error box.
TEST_F(DataFolderTest, NoLocalApplicationDataFolderEndsTheStart) {
  testing::ScopedEnv missing("XDG_DATA_HOME", "/proc/no/such/folder");
  EXPECT_FALSE(EnterDataFolder("/opt/balvek"));
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].text, "CSIDL_LOCAL_APPDATA failed");
  EXPECT_EQ(dialogs.boxes[0].caption, "BALVEK");
}

}  // namespace
}  // namespace balvek::app
