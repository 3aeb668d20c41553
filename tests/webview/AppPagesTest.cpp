/*
 * Tests ResolveAppPage, which maps a request path to a canonical file under either the pages root
 * or the chart.js root, and AppPageRootsFor. The fixture builds a tree per process in the temp
 * directory. It holds pages, a chart library, a file outside both roots and links that lead in and
 * out, and it is removed after each test. Each case either gives the expected canonical file or
 * must be refused.
 */
#include "webview/AppPages.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace balvek::webview {
namespace {

namespace fs = std::filesystem;

class AppPagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps parallel runs apart, and remove_all clears a tree left by an earlier
    // run.
    base_ = fs::temp_directory_path() / ("balvek-pages-" + std::to_string(::getpid()));
    fs::remove_all(base_);
    roots_ = {base_ / "pages", base_ / "chart"};
    Write(roots_.pages / "stats" / "index.html");
    Write(roots_.pages / "stats" / "page.js");
    Write(roots_.chartJs / "chart.min.js");
    Write(base_ / "secret.txt");
    fs::create_directories(roots_.pages / "stats" / "folder");
    // This link leads outside the pages root, so the resolver must refuse it even though its
    // target exists.
    fs::create_symlink(base_ / "secret.txt", roots_.pages / "stats" / "out.txt");
    // This relative link resolves to a file in the same root, so it is served as its target.
    fs::create_symlink("chart.min.js", roots_.chartJs / "Chart.min.js");
  }
  void TearDown() override { fs::remove_all(base_); }

  static void Write(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
  }

  fs::path base_;
  AppPageRoots roots_;
};

TEST_F(AppPagesTest, ServesThePagesAndChartJsOnly) {
  // The expected results are canonical, because the temp directory may itself be reached through a
  // link.
  const fs::path pages = fs::canonical(roots_.pages), chart = fs::canonical(roots_.chartJs);
  const struct {
    const char* path;
    fs::path expected;  // empty: refused
  } cases[] = {
      {"/stats/index.html", pages / "stats" / "index.html"},
      {"/stats/", pages / "stats" / "index.html"},
      {"/stats/page.js", pages / "stats" / "page.js"},
      {"/javascript/chart.js/chart.min.js", chart / "chart.min.js"},
      {"/javascript/chart.js/Chart.min.js", chart / "chart.min.js"},  // a link inside its root
      {"/stats/../../secret.txt", {}},
      {"/stats/%2e%2e/%2e%2e/secret.txt", {}},
      {"/stats/./index.html", {}},
      {"/stats//index.html", {}},
      {"/stats/out.txt", {}},  // a link that leads out
      {"/stats/folder", {}},
      {"/stats/missing.js", {}},
      {"/stats", {}},
      {"/index.html", {}},
      {"stats/index.html", {}},
      {"/javascript/chart.js/../../secret.txt", {}},
      {"/javascript/other/x.js", {}},
      {"/stats/page.js\\..\\..\\secret.txt", {}},
      {"", {}},
  };
  for (const auto& c : cases) {
    const std::optional<fs::path> file = ResolveAppPage(roots_, c.path);
    if (c.expected.empty()) {
      // The message is built only when the check fails, that is when a path was wrongly returned,
      // so file holds a value there.
      EXPECT_FALSE(file) << c.path << " gave " << file->string();
    } else {
      ASSERT_TRUE(file) << c.path;
      EXPECT_EQ(*file, c.expected) << c.path;
    }
  }
}

TEST(AppPageRoots, FollowTheProgramsPrefix) {
  // The pages root is taken from the program's prefix, two levels above the binary, while chart.js
  // comes from a fixed system path.
  const AppPageRoots roots = AppPageRootsFor("/opt/balvek/bin/balvek");
  EXPECT_EQ(roots.pages, fs::path("/opt/balvek/share/balvek/pages"));
  EXPECT_EQ(roots.chartJs, fs::path("/usr/share/javascript/chart.js"));
}

}  // namespace
}  // namespace balvek::webview
