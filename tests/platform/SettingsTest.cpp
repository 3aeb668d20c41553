/*
 * Tests SettingsFile, an INI-style file read and edited by section and key, with CutUtf8 and the
 * home address helpers built on it. Read gives nullopt for a missing file, section or key,
 * compares names ignoring case and trims values. Get adds a default and a byte limit, 259 unless
 * one is given. Write sets, adds or removes one key while keeping every other line, and refuses
 * names that would break the file's syntax. One test forks two processes with two writer threads
 * each while the parent keeps reading.
 */
#include "platform/Settings.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "fakes/ScopedEnv.h"
#include "fakes/TempDir.h"
#include "platform/Folders.h"
#include "platform/ServiceHost.h"

namespace balvek::platform {
namespace {

using balvek::testing::ScopedEnv;
using balvek::testing::TempDir;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const std::string& path, const std::string& text) {
  // The temporary stream is flushed and closed by the end of this statement, so the file is
  // complete before the test goes on.
  std::ofstream(path, std::ios::binary) << text;
}

// Holds a comment line, spaces around the key and the value, an empty value, a blank line and a
// lowercase section, all of which Read and Write must handle.
constexpr const char* kFixture =
    "; kept as it is\n"
    "[Status]\n"
    "  game_home =  http://a.test/0/  \n"
    "SCRIPT_HOME=\n"
    "\n"
    "[LOG]\n"
    "PATH=/records\n"
    "[extra]\n"
    "unknown=1\n";

TEST(SettingsRead, NamesIgnoreCaseValuesAreTrimmedMissingGivesDefault) {
  TempDir dir;
  const SettingsFile settings(dir / "config.ini");
  // Reading before the file exists gives nullopt rather than an error.
  EXPECT_EQ(settings.Read("STATUS", "GAME_HOME"), std::nullopt);  // no file yet
  WriteFile(settings.path(), kFixture);
  struct Case {
    const char *section, *key;
    std::optional<std::string> value;
  } cases[] = {
      {"STATUS", "GAME_HOME", "http://a.test/0/"},
      {"status", "Game_Home", "http://a.test/0/"},
      {"STATUS", "SCRIPT_HOME", ""},  // present and empty is not missing
      {"STATUS", "SCRIPT_INFO", std::nullopt},
      {"LOG", "PATH", "/records"},
      {"EXTRA", "UNKNOWN", "1"},
      {"NOPE", "PATH", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(settings.Read(c.section, c.key), c.value) << c.section << "/" << c.key;
  EXPECT_EQ(settings.Get("STATUS", "SCRIPT_HOME", "default"), "");
  // Get gives the default only when the key is missing, not when it is present and empty.
  EXPECT_EQ(settings.Get("STATUS", "SCRIPT_INFO", "default"), "default");
}

TEST(SettingsRead, LongValuesAreCutWithoutSplittingACharacter) {
  TempDir dir;
  const SettingsFile settings(dir / "config.ini");
  WriteFile(settings.path(), "[S]\nA=" + std::string(300, 'x') + "\nB=" + std::string(258, 'x') + "é\n");
  // By default Get keeps 259 bytes, so 300 x's become 259. Passing 1023 keeps all 300.
  EXPECT_EQ(settings.Get("S", "A", ""), std::string(259, 'x'));
  // 258 x's plus the two bytes of "é" make 260. A cut at 259 would split "é", so it steps back to
  // 258.
  EXPECT_EQ(settings.Get("S", "B", ""), std::string(258, 'x'));  // "é" is two bytes
  EXPECT_EQ(settings.Get("S", "A", "", 1023).size(), 300u);
}

TEST(CutUtf8, StepsBackOnlyOverOneSequence) {
  const struct {
    std::string text;
    std::size_t max;
    std::string cut;
  } cases[] = {
      {"ab\xE7\x89\x8C", 4, "ab"},              // a three-byte character cut in its middle
      {"ab\xF0\x9F\x80\x84", 5, "ab"},         // four bytes, cut after three
      {"ab\xE7\x89\x8C" "cd", 5, "ab\xE7\x89\x8C"},
      // Not UTF-8 (a run of continuation bytes): the cut loses at most three bytes.
      {std::string(10, '\x80'), 8, std::string(5, '\x80')},
  };
  // For example, with ten 0x80 bytes and max 8, the cut at 8 steps back at most three bytes to 5,
  // since no lead byte is found.
  for (const auto& c : cases) EXPECT_EQ(CutUtf8(c.text, c.max), c.cut) << c.max;
}

TEST(SettingsWrite, ChangesOnlyItsOwnLine) {
  TempDir dir;
  const SettingsFile settings(dir / "config.ini");
  WriteFile(settings.path(), kFixture);

  // A new key goes after the last key line of its section, before the blank line.
  ASSERT_TRUE(settings.Write("STATUS", "SCRIPT_INFO", "notes"));
  // The rewritten line loses the spaces and takes the key as written in this call, while the
  // section header keeps its own case.
  ASSERT_TRUE(settings.Write("status", "GAME_HOME", "http://b.test/"));
  ASSERT_TRUE(settings.Write("LOG", "PATH", std::nullopt));
  // A section not yet in the file is appended at the end.
  ASSERT_TRUE(settings.Write("NEW", "KEY", "v"));
  EXPECT_EQ(ReadFile(settings.path()),
            "; kept as it is\n"
            "[Status]\n"
            "GAME_HOME=http://b.test/\n"
            "SCRIPT_HOME=\n"
            "SCRIPT_INFO=notes\n"
            "\n"
            "[LOG]\n"
            "[extra]\n"
            "unknown=1\n"
            "[NEW]\n"
            "KEY=v\n");
}

TEST(SettingsWrite, CreatesTheFileAndKeepsItsLineBreaks) {
  TempDir dir;
  const SettingsFile settings(dir / "config.ini");
  ASSERT_TRUE(settings.Write("LOG", "PATH", std::nullopt));
  // Removing from a missing file succeeds without creating it.
  EXPECT_FALSE(PathExists(settings.path()));  // removing nothing creates nothing
  ASSERT_TRUE(settings.Write("LOG", "PATH", "/r"));
  EXPECT_EQ(ReadFile(settings.path()), "[LOG]\nPATH=/r\n");

  WriteFile(settings.path(), "[A]\r\nX=1");  // no line break at the end
  // The last line gets the CRLF it lacked, and new lines use the file's CRLF.
  ASSERT_TRUE(settings.Write("A", "Y", "2"));
  ASSERT_TRUE(settings.Write("B", "Z", "3"));
  EXPECT_EQ(ReadFile(settings.path()), "[A]\r\nX=1\r\nY=2\r\n[B]\r\nZ=3\r\n");

  // Removing a key the section does not hold changes nothing, not even the
  // missing line break at the end.
  WriteFile(settings.path(), "[A]\r\nX=1");
  ASSERT_TRUE(settings.Write("A", "Y", std::nullopt));
  EXPECT_EQ(ReadFile(settings.path()), "[A]\r\nX=1");

  // A changed line keeps its own line break, so the same write twice gives
  // the same file, even when a lone "\r" ended the text.
  WriteFile(settings.path(), "[A]\nX=1\r");
  ASSERT_TRUE(settings.Write("B", "Y", "2"));
  const std::string once = ReadFile(settings.path());
  // The lone "\r" becomes "\r\n", while the new lines take the "\n" of the first line.
  EXPECT_EQ(once, "[A]\nX=1\r\n[B]\nY=2\n");
  ASSERT_TRUE(settings.Write("B", "Y", "2"));
  EXPECT_EQ(ReadFile(settings.path()), once);
}

TEST(SettingsWrite, AValueCannotAddLinesOrKeys) {
  TempDir dir;
  const SettingsFile settings(dir / "config.ini");
  ASSERT_TRUE(settings.Write("LOG", "PATH", "/mine"));
  // A value is cut at its first line break, so it cannot inject a section or key.
  ASSERT_TRUE(settings.Write("STATUS", "SCRIPT_INFO", "text\r\n[LOG]\r\nPATH=/elsewhere"));
  EXPECT_EQ(settings.Read("STATUS", "SCRIPT_INFO"), "text");
  EXPECT_EQ(settings.Read("LOG", "PATH"), "/mine");
  // Section names holding "]" or a line break, and keys holding "=", are refused with false.
  EXPECT_FALSE(settings.Write("LOG]\n[X", "PATH", "v"));
  EXPECT_FALSE(settings.Write("LOG", "PA=TH", "v"));
}

// Writers in two processes and two threads each: every key arrives, and a
// reader meanwhile never sees a file without its first section.
TEST(SettingsWrite, ConcurrentWritersLoseNothing) {
  TempDir dir;
  const SettingsFile settings(dir / "config.ini");
  ASSERT_TRUE(settings.Write("FIRST", "MARK", "1"));
  constexpr int kKeys = 40;
  auto write_keys = [&](const std::string& who) {
    for (int i = 0; i < kKeys; ++i)
      if (!settings.Write("W" + who, "K" + std::to_string(i), std::to_string(i))) return false;
    return true;
  };
  std::vector<pid_t> children;
  for (const char* who : {"p1", "p2"}) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // Each child runs two writers, one per thread, on sections of their own.
      std::thread other([&] { write_keys(std::string(who) + "b"); });
      bool ok = write_keys(who);
      other.join();
      // _exit ends the child without running exit handlers or flushing stdio buffers copied from
      // the parent.
      _exit(ok ? 0 : 1);
    }
    children.push_back(pid);
  }
  int torn_reads = 0;
  // Reads repeatedly while any child is still running, since waitpid with WNOHANG returns 0 for a
  // live child.
  for (bool running = true; running;) {
    if (settings.Read("FIRST", "MARK") != "1") ++torn_reads;
    running = false;
    for (pid_t pid : children) running |= waitpid(pid, nullptr, WNOHANG) == 0;
  }
  // Reaps each child before the final reads, so all writes have ended.
  for (pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
  }
  EXPECT_EQ(torn_reads, 0);
  for (const char* who : {"Wp1", "Wp1b", "Wp2", "Wp2b"})
    for (int i = 0; i < kKeys; ++i)
      EXPECT_EQ(settings.Read(who, "K" + std::to_string(i)), std::to_string(i)) << who << i;
}

TEST(Homes, DefaultsComeFromTheServiceHostAndEmptyIsKept) {
  TempDir dir;
  const SettingsFile settings(dir / "config.ini");
  ScopedEnv host("BALVEK_SERVICE_HOST", "svc.test:8080");
  // With nothing stored, the homes are built from BALVEK_SERVICE_HOST: /0/ for the game,
  // /1/script/ for scripts, and /0/log/? followed by the id for records.
  EXPECT_EQ(GameHome(settings), "http://svc.test:8080/0/");
  EXPECT_EQ(ScriptHome(settings), "http://svc.test:8080/1/script/");
  EXPECT_EQ(RecordAddress("2011010512gm-00a9-0000-3f2b1c4d"),
            "http://svc.test:8080/0/log/?2011010512gm-00a9-0000-3f2b1c4d");

  // A stored empty value is returned as it is and not replaced by the default.
  ASSERT_TRUE(StoreGameHome("", settings));
  EXPECT_EQ(GameHome(settings), "");
  ASSERT_TRUE(StoreScriptHome(std::string(300, 'h'), settings));
  // A stored 300-byte value reads back cut to 259 bytes.
  EXPECT_EQ(ScriptHome(settings), std::string(259, 'h'));
}

TEST(Homes, BuildDefaultWithoutOverride) {
  ScopedEnv host("BALVEK_SERVICE_HOST", nullptr);
  // With the variable given as nullptr, ServiceHost falls back to the build-time
  // BALVEK_SERVICE_HOST_DEFAULT.
  EXPECT_EQ(ServiceHost(), BALVEK_SERVICE_HOST_DEFAULT);
  EXPECT_EQ(ServiceHomeAddress(), std::string("http://") + BALVEK_SERVICE_HOST_DEFAULT + "/");
}

}  // namespace
}  // namespace balvek::platform
