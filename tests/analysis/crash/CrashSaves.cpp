// crash_saves FOLDER KILLS [SEED]: kills a process that saves the analysis
// cache and writes the settings file in a loop with SIGKILL at random
// moments, KILLS times, and checks after each kill that both files load and
// hold the state of the last finished save or of the one under way: never a
// mix, never less, never a lost key. Exit status 0 when every check held.
//
// The child announces each save on a pipe before and after it ("C 17" ...
// "c 17", "S 17" ... "s 17"), so the parent knows which states the files
// may hold when the kill lands.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include "analysis/LogAnaCache.h"
#include "platform/Settings.h"
#include "platform/Text.h"

namespace {

using balvek::analysis::LogAnaCache;
using balvek::platform::SettingsFile;

constexpr int kBaseKeys = 400;
// Lines of the settings file that no write concerns: every kill must leave them.
constexpr const char* kSettingsStart =
    "; kept by hand\n[LOG]\nPATH=/records/of/the/player\n[OTHER]\nKEY=value\n[STATUS]\nSCRIPT_INFO=0\n";

// State i: keys r0000.. (how many depends on i, so the file's length
// changes) all holding values of i, and "counter" = i.
int KeysOf(int state) { return kBaseKeys + state % 37; }

std::u16string Key(int k) {
  char text[16];
  std::snprintf(text, sizeof text, "r%04d", k);
  return balvek::platform::Utf8ToUtf16(text);
}

std::u16string Value(int state, int k) {
  return balvek::platform::Utf8ToUtf16("state " + std::to_string(state) + " of key " + std::to_string(k) +
                                       " with some text to compress");
}

void Announce(int fd, char what, int state) {
  const std::string line = std::string(1, what) + " " + std::to_string(state) + "\n";
  (void)!write(fd, line.data(), line.size());  // one short write to a pipe is atomic
}

// The child: continues from what the files hold and saves until killed.
[[noreturn]] void SaveForever(const std::string& folder, int announce) {
  LogAnaCache cache(folder + "/00.dat");
  cache.Load();
  const SettingsFile settings(folder + "/config.ini");
  int state = std::stoi(balvek::platform::Utf16ToUtf8(cache.Get(u"counter").value_or(u"0")));
  int written = std::stoi(settings.Read("STATUS", "SCRIPT_INFO").value_or("0"));
  for (;;) {
    ++state;
    cache.Clear();
    for (int k = 0; k < KeysOf(state); ++k) cache.Set(Key(k), Value(state, k), u"owner");
    cache.Set(u"counter", balvek::platform::Utf8ToUtf16(std::to_string(state)), std::nullopt);
    Announce(announce, 'C', state);
    if (!cache.Save()) _exit(3);
    Announce(announce, 'c', state);
    ++written;
    Announce(announce, 'S', written);
    if (!settings.Write("STATUS", "SCRIPT_INFO", std::to_string(written))) _exit(4);
    Announce(announce, 's', written);
  }
}

// What the files may hold after a kill: the last finished state, or the
// one whose save had begun.
struct Expected {
  int done = 0;
  int begun = 0;
  bool Allows(int state) const { return state == done || state == begun; }
};

void Follow(const std::string& announcements, Expected& cache, Expected& settings) {
  std::size_t at = 0;
  while (at < announcements.size()) {
    const std::size_t end = announcements.find('\n', at);
    if (end == std::string::npos) break;  // a line cut by the kill cannot happen: writes are atomic
    const char what = announcements[at];
    const int state = std::stoi(announcements.substr(at + 2, end - at - 2));
    if (what == 'C') cache.begun = state;
    if (what == 'c') cache.done = cache.begun = state;
    if (what == 'S') settings.begun = state;
    if (what == 's') settings.done = settings.begun = state;
    at = end + 1;
  }
}

// The cache file holds exactly one whole state that `expected` allows.
std::optional<std::string> CheckCache(const std::string& folder, const Expected& expected, int& state) {
  // What the killed process changed after its last save is in the store's
  // journal (CacheJournalTest covers it): here the file alone is checked,
  // and the next process starts from it.
  std::filesystem::remove(folder + "/00.dat.journal");
  LogAnaCache cache(folder + "/00.dat");
  cache.Load();
  const std::optional<std::u16string> counter = cache.Get(u"counter");
  state = counter ? std::stoi(balvek::platform::Utf16ToUtf8(*counter)) : 0;
  if (!expected.Allows(state))
    return "cache holds state " + std::to_string(state) + ", expected " + std::to_string(expected.done) + " or " +
           std::to_string(expected.begun);
  if (state == 0) return cache.size() == 0 ? std::nullopt : std::optional<std::string>("entries without a counter");
  if (cache.size() != static_cast<std::size_t>(KeysOf(state)) + 1)
    return "cache of state " + std::to_string(state) + " has " + std::to_string(cache.size()) + " entries";
  for (int k = 0; k < KeysOf(state); ++k)
    if (cache.Get(Key(k)) != Value(state, k)) return "key " + std::to_string(k) + " is not of state " + std::to_string(state);
  return std::nullopt;
}

std::optional<std::string> CheckSettings(const std::string& folder, const Expected& expected) {
  const SettingsFile settings(folder + "/config.ini");
  const int state = std::stoi(settings.Read("STATUS", "SCRIPT_INFO").value_or("-1"));
  if (!expected.Allows(state))
    return "settings hold " + std::to_string(state) + ", expected " + std::to_string(expected.done) + " or " +
           std::to_string(expected.begun);
  if (settings.Read("LOG", "PATH") != "/records/of/the/player" || settings.Read("OTHER", "KEY") != "value")
    return "settings lost a key";
  std::ifstream file(folder + "/config.ini");
  std::string first;
  std::getline(file, first);
  if (first != "; kept by hand") return "settings lost their first line";
  return std::nullopt;
}

std::string ReadAll(int fd) {
  std::string text;
  char block[4096];
  for (ssize_t n; (n = read(fd, block, sizeof block)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    text.append(block, static_cast<std::size_t>(n));
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: crash_saves FOLDER KILLS [SEED]\n");
    return 2;
  }
  const std::string folder = argv[1];
  const int kills = std::atoi(argv[2]);
  std::mt19937 random(argc > 3 ? static_cast<unsigned>(std::atoi(argv[3])) : std::random_device{}());
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  std::ofstream(folder + "/config.ini") << kSettingsStart;

  Expected cache, settings;
  int failures = 0, inCacheSave = 0, inSettingsWrite = 0, cacheStates = 0;
  // Up to about ten save rounds before the kill: early kills hit the start,
  // the load and the first save, later ones the loop.
  std::uniform_int_distribution<int> delayUs(0, 40000);
  const auto start = std::chrono::steady_clock::now();
  for (int round = 0; round < kills; ++round) {
    int channel[2];
    if (pipe(channel) != 0) return 2;
    const pid_t child = fork();
    if (child < 0) return 2;
    if (child == 0) {
      close(channel[0]);
      SaveForever(folder, channel[1]);
    }
    close(channel[1]);
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    const std::string announcements = ReadAll(channel[0]);
    close(channel[0]);
    if (!WIFSIGNALED(status)) {
      std::fprintf(stderr, "kill %d: the saving process ended by itself (status %d)\n", round, status);
      ++failures;
      continue;
    }
    Follow(announcements, cache, settings);
    inCacheSave += cache.begun != cache.done;
    inSettingsWrite += settings.begun != settings.done;
    int state = 0;
    for (const std::optional<std::string>& problem :
         {CheckCache(folder, cache, state), CheckSettings(folder, settings)}) {
      if (!problem) continue;
      std::fprintf(stderr, "kill %d: %s\n", round, problem->c_str());
      ++failures;
    }
    // The next process continues from what the files hold.
    cacheStates += state != cache.done;
    cache = {state, state};
    const int held = std::stoi(SettingsFile(folder + "/config.ini").Read("STATUS", "SCRIPT_INFO").value_or("0"));
    settings = {held, held};
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("kills=%d in-cache-save=%d (new state kept %d) in-settings-write=%d cache-state=%d settings-state=%d "
              "failures=%d time=%.1fs\n",
              kills, inCacheSave, cacheStates, inSettingsWrite, cache.done, settings.done, failures, seconds);
  std::filesystem::remove_all(folder);
  return failures == 0 ? 0 : 1;
}
