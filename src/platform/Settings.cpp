#include "platform/Settings.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/Folders.h"
#include "platform/ServiceHost.h"
#include "platform/SettingsText.h"
#include "platform/Text.h"

namespace balvek::platform {
namespace {

// Closes a descriptor when it goes out of scope.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

bool ReadWholeFile(const std::string& path, std::string& text) {
  Fd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  text.clear();
  if (fd.get() < 0) return errno == ENOENT;
  char block[4096];
  for (;;) {
    ssize_t n = read(fd.get(), block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    text.append(block, static_cast<std::size_t>(n));
  }
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Writes `text` under a new name, flushes it to disk and renames it over
// `path`: a crash at any moment leaves the old file or the new one, whole.
bool ReplaceFile(const std::string& path, std::string_view text) {
  const std::string fresh = path + ".new";
  Fd fd(open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (fd.get() < 0) return false;
  struct stat old {};
  if (stat(path.c_str(), &old) == 0) fchmod(fd.get(), old.st_mode & 07777);
  bool ok = WriteAll(fd.get(), text) && fsync(fd.get()) == 0;
  ok = close(fd.release()) == 0 && ok;
  if (ok && CommitNewFile(fresh, path)) return true;
  unlink(fresh.c_str());
  return false;
}


}  // namespace

SettingsFile::SettingsFile(std::string path) : path_(std::move(path)) {}

std::optional<std::string> SettingsFile::Read(std::string_view section, std::string_view key) const {
  std::string text;
  if (!ReadWholeFile(path_, text)) return std::nullopt;
  return FindSettingValue(text, section, key);
}

std::string SettingsFile::Get(std::string_view section, std::string_view key,
                              std::string_view fallback, std::size_t max_bytes) const {
  std::optional<std::string> value = Read(section, key);
  return CutUtf8(value ? std::string_view(*value) : fallback, max_bytes);
}

bool SettingsFile::Write(std::string_view section, std::string_view key,
                         std::optional<std::string_view> value) const {
  if (!IsUsableSettingName(section) || !IsUsableSettingName(key)) return false;
  if (value) value = SettingValueOf(*value);

  // Serialises writers of every process; the lock file is never replaced, so
  // all of them lock the same inode.
  const std::string lock_path = path_ + ".lock";
  Fd lock(open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666));
  if (lock.get() < 0) return false;
  while (flock(lock.get(), LOCK_EX) != 0)
    if (errno != EINTR) return false;

  std::string text;
  if (!ReadWholeFile(path_, text)) return false;
  std::string changed = ChangeSettingValue(text, section, key, value);
  if (changed == text && (!changed.empty() || !PathExists(path_))) return true;
  return ReplaceFile(path_, changed);
}

const SettingsFile& Settings() {
  static const SettingsFile settings("./config.ini");
  return settings;
}

std::string CutUtf8(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return std::string(text);
  std::size_t end = max_bytes;
  // Step back over continuation bytes to the start of the cut sequence; a
  // sequence has at most three, so bytes that are no UTF-8 lose no more.
  while (end > 0 && max_bytes - end < 3 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return std::string(text.substr(0, end));
}

std::string GetLogPath(const SettingsFile& settings) {
  std::string path = settings.Get("LOG", "PATH", "");
  if (IsWritableFolder(path)) return path;
  return JoinPath(DocumentsFolder(), "My Balvek");
}

std::string GameHome(const SettingsFile& settings) {
  return settings.Get("STATUS", "GAME_HOME", GamePageAddress());
}

std::string ScriptHome(const SettingsFile& settings) {
  return settings.Get("STATUS", "SCRIPT_HOME", ScriptPageAddress());
}

bool StoreGameHome(std::string_view address, const SettingsFile& settings) {
  return settings.Write("STATUS", "GAME_HOME", CutUtf8(address, kSettingMaxBytes));
}

bool StoreScriptHome(std::string_view address, const SettingsFile& settings) {
  return settings.Write("STATUS", "SCRIPT_HOME", CutUtf8(address, kSettingMaxBytes));
}

}  // namespace balvek::platform
