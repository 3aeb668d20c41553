/*
 * Checks the page zoom helpers. The tests cover stepping between zoom levels with clamping at both
 * ends of the range, taking a lowercased, port-free host from an address, and keeping each host's
 * level in a settings file's [ZOOM] section as a whole percentage, beside other sections.
 */
#include "app/PageZoom.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "fakes/TempDir.h"

namespace balvek::app {
namespace {

TEST(PageZoomTest, StepsGoToTheNextLevelFromAnyLevelWithinTheRange) {
  struct Case {
    double level;
    int steps;
    double next;
  };
  // A level between two steps moves to its neighbour in the step's direction: 1.05 goes up to 1.1
  // and down to 1.0. Steps past either end stop at 0.3 or 3.0, so 2.4 by 40 gives 3.0.
  const Case cases[] = {
      {1.0, 1, 1.1},  {1.0, -1, 0.9}, {1.0, 3, 1.33}, {1.1, -2, 0.9}, {1.05, 1, 1.1},
      {1.05, -1, 1.0}, {3.0, 1, 3.0},  {0.3, -1, 0.3}, {0.3, -5, 0.3}, {2.4, 40, 3.0},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(NextZoomLevel(c.level, c.steps), c.next) << c.level << " by " << c.steps;
}

TEST(PageZoomTest, HostOfAnAddress) {
  EXPECT_EQ(HostOf("http://127.0.0.1:8080/0/"), "127.0.0.1");
  EXPECT_EQ(HostOf("https://Example.net/x?y"), "example.net");
  EXPECT_EQ(HostOf("balvek://app/stats/index.html"), "app");
  EXPECT_EQ(HostOf("about:blank"), "");
  EXPECT_EQ(HostOf(nullptr), "");
}

TEST(PageZoomTest, LevelsKeptPerHostBesideOtherSections) {
  testing::TempDir dir;
  const std::string path = dir / "zoom.ini";
  // The file is seeded with an unrelated section that must survive, and two [ZOOM] entries that
  // must read as 1.0. One entry is not a number, and the other is 10%, which is below the 0.3 end
  // of the range.
  std::ofstream(path) << "[OTHER]\nKEY=1\n[ZOOM]\nbad=abc\nlow=10\n";
  const ZoomLevels levels{platform::SettingsFile(path)};
  levels.Keep("a.example", 1.2);
  levels.Keep("b.example", 0.67);
  levels.Keep("", 2.0);
  EXPECT_DOUBLE_EQ(levels.LevelOf("a.example"), 1.2);
  EXPECT_DOUBLE_EQ(levels.LevelOf("b.example"), 0.67);
  EXPECT_DOUBLE_EQ(levels.LevelOf("c.example"), 1.0);
  EXPECT_DOUBLE_EQ(levels.LevelOf("bad"), 1.0) << "a value that is no level";
  EXPECT_DOUBLE_EQ(levels.LevelOf("low"), 1.0) << "a level out of the range";
  levels.Keep("a.example", 1.0);
  EXPECT_DOUBLE_EQ(levels.LevelOf("a.example"), 1.0);
  std::stringstream text;
  text << std::ifstream(path).rdbuf();
  EXPECT_NE(text.str().find("[OTHER]\nKEY=1\n"), std::string::npos) << text.str();
  EXPECT_EQ(text.str().find("a.example"), std::string::npos) << "100% forgets the host: " << text.str();
  // Levels are written as percentages, so 0.67 is stored as 67.
  EXPECT_NE(text.str().find("b.example=67"), std::string::npos) << text.str();
}

}  // namespace
}  // namespace balvek::app
