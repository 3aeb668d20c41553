#include "analysis/LogAnaCache.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <utility>

#include "platform/DebugLog.h"
#include "platform/Dialogs.h"
#include "platform/Folders.h"
#include "platform/Translate.h"

namespace balvek::analysis {
namespace {

// The file's integers and UTF-16 text are little-endian, as in memory here.
static_assert(std::endian::native == std::endian::little);

// Strings are read in pieces, so a damaged length field costs no more memory
// than the stream really holds.
constexpr std::uint32_t kReadPieceUnits = 1u << 15;
constexpr std::size_t kWriteChunk = 1u << 16;

class CacheFileReader {
 public:
  // Reads through `fd`, which it owns.
  explicit CacheFileReader(int fd) : file_(fd >= 0 ? gzdopen(fd, "rb") : nullptr) {
    if (file_) {
      gzbuffer(file_, 1u << 17);
    } else if (fd >= 0) {
      close(fd);
    }
  }
  ~CacheFileReader() {
    if (file_) gzclose(file_);
  }
  CacheFileReader(const CacheFileReader&) = delete;
  CacheFileReader& operator=(const CacheFileReader&) = delete;

  bool is_open() const { return file_ != nullptr; }
  // The gzip stream ended where it should, its check sum right: nothing
  // was lost after the last byte read.
  bool at_clean_end() {
    int error = Z_OK;
    gzerror(file_, &error);
    return gzeof(file_) && error == Z_OK && !gzdirect(file_);
  }

  // The bytes delivered: fewer at the end or at damage, -1 on an error.
  int Read(void* data, std::size_t size) { return gzread(file_, data, static_cast<unsigned>(size)); }
  bool ReadExact(void* data, std::size_t size) { return Read(data, size) == static_cast<int>(size); }
  bool ReadU32(std::uint32_t& value) {
    std::uint32_t v;
    if (!ReadExact(&v, sizeof v)) return false;
    value = v;
    return true;
  }
  bool ReadString(std::u16string& text) {
    std::uint32_t units;
    return ReadU32(units) && ReadUnits(units, text);
  }
  bool ReadUnits(std::uint32_t units, std::u16string& text) {
    text.clear();
    while (units > 0) {
      const std::uint32_t piece = std::min(units, kReadPieceUnits);
      const std::size_t old = text.size();
      text.resize(old + piece);
      if (!ReadExact(text.data() + old, piece * sizeof(char16_t))) return false;
      units -= piece;
    }
    return true;
  }

 private:
  gzFile file_;
};

// set's rule for storing one entry; true when the value changed.
bool StoreEntry(LogAnaCache::Map& entries, std::u16string_view key, std::u16string_view value,
                std::optional<std::u16string_view> player) {
  auto it = entries.find(key);
  if (it == entries.end()) it = entries.emplace(std::u16string(key), CacheEntry{}).first;
  if (it->second.value == value) return false;
  it->second.value = value;
  if (player) it->second.player = *player;
  return true;
}

// Loads every complete record of the open file into `entries`; the version
// read stays 0xFFFFFFFF when the stream holds fewer than four bytes. True
// when the file was a cache file of this version, read to its end whole.
bool ReadRecords(CacheFileReader& reader, LogAnaCache::Map& entries, std::uint32_t& version) {
  version = 0xFFFFFFFFu;
  if (!reader.ReadU32(version) || version != kCacheVersion) return false;
  std::u16string key, value, player;
  for (;;) {
    std::uint32_t units;
    const int got = reader.Read(&units, sizeof units);
    if (got == 0) return reader.at_clean_end();
    if (got != static_cast<int>(sizeof units)) return false;
    if (!reader.ReadUnits(units, key) || !reader.ReadString(value) || !reader.ReadString(player)) return false;
    StoreEntry(entries, key, value, player);
  }
}

bool IsSaved(const std::u16string& key, const CacheEntry& entry) {
  return KindOfKey(key) == CacheKeyKind::kLasting && !entry.value.empty();
}

void AppendU32(std::string& out, std::uint32_t value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

void AppendString(std::string& out, const std::u16string& text) {
  AppendU32(out, static_cast<std::uint32_t>(text.size()));
  out.append(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t));
}

// Holds an exclusive lock on "<path>.lock" that serialises the saves of
// every process of the client.
class SaveLock {
 public:
  explicit SaveLock(const std::string& path)
      : fd_(open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666)) {
    if (fd_ >= 0)
      while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
  }
  ~SaveLock() {
    if (fd_ >= 0) close(fd_);
  }
  SaveLock(const SaveLock&) = delete;
  SaveLock& operator=(const SaveLock&) = delete;

 private:
  int fd_;
};

constexpr std::size_t kKeptCopies = 3;

// "<name>.damaged-YYYYMMDD-HHMMSS", with "-2", "-3"... when one was kept in
// the same second: ordered by time, then by that number.
std::pair<std::string, int> KeptCopyOrder(const std::string& suffix) {
  constexpr std::size_t kTimeLength = 15;
  const int number = suffix.size() > kTimeLength + 1 ? std::atoi(suffix.c_str() + kTimeLength + 1) : 1;
  return {suffix.substr(0, kTimeLength), number};
}

// Removes all but the newest copies kept aside of `path`.
void PruneKeptCopies(const std::string& path) {
  namespace fs = std::filesystem;
  const fs::path file(path);
  const std::string prefix = file.filename().string() + ".damaged-";
  std::vector<std::pair<std::pair<std::string, int>, fs::path>> copies;
  const fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(prefix)) copies.emplace_back(KeptCopyOrder(name.substr(prefix.size())), entry.path());
  }
  if (copies.size() <= kKeptCopies) return;
  std::sort(copies.begin(), copies.end());
  for (std::size_t i = 0; i + kKeptCopies < copies.size(); ++i) fs::remove_all(copies[i].second, error);
}

}  // namespace

CacheKeyKind KindOfKey(std::u16string_view key) {
  if (!key.empty() && key[0] == u'!') return CacheKeyKind::kSettings;
  if (!key.empty() && (key[0] == u'.' || key[0] == u'#')) return CacheKeyKind::kTransient;
  return CacheKeyKind::kLasting;
}

std::string KeptCopyNotice(const std::string& kept) {
  char text[1024];
  std::snprintf(text, sizeof text, platform::Translate("The analysis cache file was damaged; it is kept as %s"),
                kept.c_str());
  return text;
}

namespace {
std::atomic<LogAnaCache*> made{nullptr};
}  // namespace

LogAnaCache& LogAnaCache::Instance() {
  struct LoadedStore {
    LogAnaCache cache{"./00.dat"};
    LoadedStore() {
      cache.Load();
      made = &cache;
    }
  };
  static LoadedStore store;
  return store.cache;
}

LogAnaCache* LogAnaCache::InstanceIfMade() { return made.load(); }

LogAnaCache::LogAnaCache(std::string path) : path_(std::move(path)), journal_(path_ + ".journal") {}

LogAnaCache::~LogAnaCache() {
  if (saver_.joinable()) saver_.join();
}

LogAnaCache::FileStamp LogAnaCache::StampOfFile(int fd) const {
  struct stat st {};
  if ((fd >= 0 ? fstat(fd, &st) : stat(path_.c_str(), &st)) != 0) return {};
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
          static_cast<std::uint64_t>(st.st_size),
          static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, true};
}

LogAnaCache::FileRead LogAnaCache::ReadFile(Map& entries) const {
  FileRead read;
  // The stamp comes from the file actually read: a save that replaces it
  // afterwards is then seen as another process's work and merged.
  const int fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  const bool missing = fd < 0 && errno == ENOENT;
  read.stamp = StampOfFile(fd);
  CacheFileReader reader(fd);
  read.opened = reader.is_open();
  const bool whole = read.opened && ReadRecords(reader, entries, read.version);
  read.damaged = !missing && read.stamp.exists && read.stamp.size > 0 && !whole;
  return read;
}

void LogAnaCache::Load() {
  std::lock_guard guard(lock_);
  entries_.clear();
  changed_.clear();
  cleared_ = false;
  dirty_ = false;
  damaged_.reset();
  const FileRead read = ReadFile(entries_);
  stamp_ = read.stamp;
  if (read.opened)
    platform::DebugLog("LogAnaCache Load %d / dwVersion=%d/%d\r\n", static_cast<int>(entries_.size()),
                       static_cast<int>(read.version), static_cast<int>(kCacheVersion));
  if (read.damaged) {
    damaged_ = read.stamp;
    ReplaceDamaged();
  }
  // Changes a process made after the last save, perhaps one that ended
  // without saving: they reach the file with the next save. Replayed after
  // the damaged file was dealt with, so they never stand in for its loss.
  ApplyJournal();
}

void LogAnaCache::ReplaceDamaged() {
  const SaveLock saveLock(path_);
  // Another process found it too and has kept it aside and saved what it
  // read: its new file is merged by the next save.
  if (StampOfFile() != *damaged_) {
    damaged_.reset();
    return;
  }
  const WriteOutcome outcome = WriteFile(Records(), damaged_);
  Written(outcome);
  // Not written: the damaged file stays where it is, and the next save
  // keeps it aside before writing.
  if (!outcome.written) dirty_ = true;
}

void LogAnaCache::ApplyJournal() {
  journal_.Replay([this](const JournalChange& change) {
    dirty_ = true;
    if (change.clear) {
      std::erase_if(entries_, [](const auto& entry) { return KindOfKey(entry.first) == CacheKeyKind::kLasting; });
      changed_.clear();
      cleared_ = true;
      return;
    }
    if (KindOfKey(change.key) != CacheKeyKind::kLasting) return;
    std::optional<std::u16string_view> player;
    if (change.player) player = *change.player;
    StoreEntry(entries_, change.key, change.value, player);
    changed_.insert(change.key);
  });
}

void LogAnaCache::MergeSavedByOthers() {
  const FileStamp now = StampOfFile();
  if (!now.exists || now == stamp_) return;
  Map saved;
  // Read even after a clear, which takes nothing from it: a damaged file
  // must be known to be kept aside.
  const FileRead read = ReadFile(saved);
  if (read.damaged) damaged_ = read.stamp;
  if (cleared_ || read.version != kCacheVersion) return;
  // Keys this process did not change take the other's saved state: its new
  // values, and the absence of what it cleared.
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (IsSaved(it->first, it->second) && !changed_.contains(it->first) && !saved.contains(it->first))
      it = entries_.erase(it);
    else
      ++it;
  }
  for (auto& [key, entry] : saved)
    if (!changed_.contains(key)) entries_[key] = std::move(entry);
}

std::string LogAnaCache::KeepAside() {
  char time[16];
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::strftime(time, sizeof time, "%Y%m%d-%H%M%S", &local);
  const std::string first = path_ + ".damaged-" + time;
  std::string kept = first;
  for (int n = 2; platform::PathExists(kept); ++n) kept = first + "-" + std::to_string(n);
  if (rename(path_.c_str(), kept.c_str()) != 0) {
    platform::DebugLog("LogAnaCache cannot keep the damaged file %s as %s (errno=%d)\r\n", path_.c_str(), kept.c_str(),
                       errno);
    return {};
  }
  PruneKeptCopies(path_);
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(kept, error).lexically_normal();
  if (!error) kept = absolute.string();
  platform::DebugLog("LogAnaCache kept the damaged file as %s\r\n", kept.c_str());
  return kept;
}

std::string LogAnaCache::Records() const {
  std::string records;
  std::size_t bytes = 0;
  for (const auto& [key, entry] : entries_)
    if (IsSaved(key, entry)) bytes += 12 + 2 * (key.size() + entry.value.size() + entry.player.size());
  records.reserve(bytes);
  for (const auto& [key, entry] : entries_) {
    if (!IsSaved(key, entry)) continue;
    AppendString(records, key);
    AppendString(records, entry.value);
    AppendString(records, entry.player);
  }
  return records;
}

void LogAnaCache::Written(const WriteOutcome& outcome) {
  if (!outcome.kept.empty()) kept_.push_back(outcome.kept);
  if (outcome.written || !outcome.kept.empty()) damaged_.reset();
  if (outcome.written) stamp_ = StampOfFile();
}

std::vector<std::string> LogAnaCache::TakeKeptCopies() {
  std::lock_guard guard(lock_);
  return std::exchange(kept_, {});
}

LogAnaCache::WriteOutcome LogAnaCache::WriteFile(const std::string& records, const std::optional<FileStamp>& damaged) {
  const std::string fresh = path_ + ".new";
  const int fd = open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return {};  // cannot be opened: stop silently, the old file stays
  const int sync_fd = dup(fd);
  gzFile file = gzdopen(fd, "wb9");
  const char* failure = nullptr;
  if (!file) {
    close(fd);
    failure = "SaveCache WriteVersion failed";
  } else {
    const std::uint32_t version = kCacheVersion;
    if (gzwrite(file, &version, sizeof version) != static_cast<int>(sizeof version)) {
      failure = "SaveCache WriteVersion failed";
    } else {
      for (std::size_t at = 0; at < records.size(); at += kWriteChunk) {
        const std::size_t size = std::min(kWriteChunk, records.size() - at);
        if (gzwrite(file, records.data() + at, static_cast<unsigned>(size)) != static_cast<int>(size)) {
          failure = "SaveCache failed\r\n";
          break;
        }
      }
    }
    // Closing writes the rest of the stream: a full disk often shows only here.
    if (gzclose(file) != Z_OK && !failure) failure = "SaveCache failed\r\n";
  }
  if (!failure && (sync_fd < 0 || fsync(sync_fd) != 0)) failure = "SaveCache failed\r\n";
  // A damaged file is renamed aside, not replaced: the new file is complete
  // by now, so it is never left without one of them at the path. A file
  // changed since it was found damaged is another process's save.
  std::string kept;
  if (!failure && damaged && StampOfFile() == *damaged && (kept = KeepAside()).empty())
    failure = "SaveCache failed\r\n";
  if (!failure && !platform::CommitNewFile(fresh, path_)) failure = "SaveCache failed\r\n";
  if (sync_fd >= 0) close(sync_fd);
  if (failure) unlink(fresh.c_str());
  return {!failure, failure, std::move(kept)};
}

struct LogAnaCache::Snapshot {
  explicit Snapshot(const std::string& path) : saveLock(path) {}
  // Held until the journal is emptied: no other process saves meanwhile.
  SaveLock saveLock;
  std::string records;  // the file's records, uncompressed
  long long journalEnd = -1;
  // Given back to the store when the save fails.
  std::set<std::u16string, std::less<>> changed;
  bool cleared = false;
  std::optional<FileStamp> damaged;
};

std::unique_ptr<LogAnaCache::Snapshot> LogAnaCache::TakeSnapshot() {
  std::lock_guard guard(lock_);
  if (!dirty_) {
    platform::DebugLog("SKIP SAVE\r\n");
    return nullptr;
  }
  auto snapshot = std::make_unique<Snapshot>(path_);
  {
    CacheJournal::SaveGuard journal(journal_);
    MergeSavedByOthers();
    // Other processes' changes; when the journal holds only this store's
    // own, the entries hold them all already.
    if (!journal.HoldsOnlyKnown()) ApplyJournal();
    snapshot->journalEnd = journal.Size();
  }
  platform::DebugLog("LogAnaCache Save %d\r\n", static_cast<int>(entries_.size()));
  snapshot->records = Records();
  snapshot->damaged = damaged_;
  snapshot->changed.swap(changed_);
  snapshot->cleared = std::exchange(cleared_, false);
  dirty_ = false;
  return snapshot;
}

LogAnaCache::WriteOutcome LogAnaCache::WriteSnapshot(Snapshot& snapshot) {
  const WriteOutcome outcome = WriteFile(snapshot.records, snapshot.damaged);
  if (outcome.written) {
    std::lock_guard guard(saverLock_);
    failureShown_ = false;
  }
  std::lock_guard guard(lock_);
  Written(outcome);
  if (!outcome.written) {
    // Everything the snapshot held is still to be saved.
    dirty_ = true;
    changed_.merge(snapshot.changed);
    cleared_ = cleared_ || snapshot.cleared;
    return outcome;
  }
  CacheJournal::SaveGuard journal(journal_);
  // Changes appended since the snapshot keep the journal, with those before
  // them: replayed over the new file, those give what it holds already.
  if (snapshot.journalEnd >= 0 && journal.Size() == snapshot.journalEnd) journal.Empty();
  return outcome;
}

void LogAnaCache::RunSaves() {
  for (;;) {
    {
      std::lock_guard guard(saverLock_);
      if (!again_) {
        saving_ = false;
        return;
      }
      again_ = false;
    }
    std::unique_ptr<Snapshot> snapshot = TakeSnapshot();
    if (!snapshot) continue;
    const char* failure = WriteSnapshot(*snapshot).failure;
    snapshot.reset();
    if (failure) {
      std::lock_guard guard(saverLock_);
      failure_ = failure;
    }
  }
}

bool LogAnaCache::ShowFailure() {
  const char* failure = nullptr;
  {
    std::lock_guard guard(saverLock_);
    failure = std::exchange(failure_, nullptr);
  }
  if (failure) ReportFailure(failure);
  return !failure;
}

void LogAnaCache::ReportFailure(const char* failure) {
  {
    std::lock_guard guard(saverLock_);
    if (std::exchange(failureShown_, true)) return;
  }
  // Shown with no lock held: a dialog may run script that uses the cache.
  platform::Dialogs().MessageBox(platform::kNoWindow, failure, "", platform::MB_OK);
}

bool LogAnaCache::WaitForSave() {
  if (saver_.joinable()) saver_.join();
  return ShowFailure();
}

void LogAnaCache::SaveInBackground() {
  {
    std::lock_guard guard(saverLock_);
    again_ = true;
    if (saving_) return;  // the running saver takes the request
    saving_ = true;
  }
  if (saver_.joinable()) saver_.join();  // ended already
  ShowFailure();
  saver_ = std::thread([this] { RunSaves(); });
}

bool LogAnaCache::Save() {
  const bool earlier = WaitForSave();
  std::unique_ptr<Snapshot> snapshot = TakeSnapshot();
  if (!snapshot) return earlier;
  const WriteOutcome outcome = WriteSnapshot(*snapshot);
  snapshot.reset();
  if (outcome.failure) ReportFailure(outcome.failure);
  return outcome.written;
}

void LogAnaCache::Clear() {
  std::lock_guard guard(lock_);
  platform::DebugLog("LogAnaCache clear\r\n");
  entries_.clear();
  changed_.clear();
  cleared_ = true;
  dirty_ = true;
  journal_.AppendClear();
}

std::optional<std::u16string> LogAnaCache::Get(std::u16string_view key) const {
  std::lock_guard guard(lock_);
  auto it = entries_.find(key);
  if (it == entries_.end()) return std::nullopt;
  return it->second.value;
}

void LogAnaCache::Set(std::u16string_view key, std::u16string_view value,
                      std::optional<std::u16string_view> player) {
  if (KindOfKey(key) == CacheKeyKind::kSettings) return;
  std::lock_guard guard(lock_);
  if (!StoreEntry(entries_, key, value, player)) return;
  if (KindOfKey(key) == CacheKeyKind::kTransient) return;
  dirty_ = true;
  changed_.emplace(key);
  journal_.AppendSet(key, value, player);
}

void LogAnaCache::ForEach(
    const std::function<void(const std::u16string& key, const CacheEntry& entry)>& visit) const {
  std::lock_guard guard(lock_);
  for (const auto& [key, entry] : entries_) visit(key, entry);
}

bool LogAnaCache::dirty() const {
  std::lock_guard guard(lock_);
  return dirty_;
}

std::size_t LogAnaCache::size() const {
  std::lock_guard guard(lock_);
  return entries_.size();
}

}  // namespace balvek::analysis
