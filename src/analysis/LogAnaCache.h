#pragma once
// The page's persistent key/value cache of analysis results, one store per
// process, kept in the gzip file "00.dat" in the data folder:
//   version 1000, then per lasting entry with a value, in key order:
//   K, key, V, value, P, player (lengths u32 LE in UTF-16 units, text UTF-16LE).
//
// Keys starting with '.' or '#' are transient (kept for the process only);
// keys starting with '!' name settings and never reach the store; all other
// keys are lasting and saved when their value is not empty.
//
// The page's process of a web view can be ended without its exit code
// running, and WebKit may run a page in a second process: so the store is
// saved after every analysis run that changed it, a save replaces the file
// only once the new one is complete, and a save merges what another process
// saved since this one last read the file instead of overwriting it.
//
// A file that cannot be read whole (not gzip, another version, cut short, a
// read error) is never written over: it is renamed aside to
// "00.dat.damaged-YYYYMMDD-HHMMSS" first (the three newest such copies are
// kept), and what could be read is saved as the new file at once. A file of
// zero bytes holds nothing to keep and counts as no file.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "analysis/CacheJournal.h"

namespace balvek::analysis {

inline constexpr std::uint32_t kCacheVersion = 1000;

struct CacheEntry {
  std::u16string value;
  std::u16string player;
};

enum class CacheKeyKind { kSettings, kTransient, kLasting };
CacheKeyKind KindOfKey(std::u16string_view key);

// The player's one line about a damaged cache file kept aside as `kept`.
std::string KeptCopyNotice(const std::string& kept);

class LogAnaCache {
 public:
  // Ascending in UTF-16 code-unit order: char16_t compares unsigned.
  using Map = std::map<std::u16string, CacheEntry, std::less<>>;

  // The process's store on "./00.dat", made and loaded on the first call
  // from any thread.
  static LogAnaCache& Instance();
  // The process's store if something has made it, else null: what the
  // process saves at its end without loading the file only to save it.
  static LogAnaCache* InstanceIfMade();

  // A store on `path`, empty until Load.
  explicit LogAnaCache(std::string path);
  // Waits for a save in flight.
  ~LogAnaCache();
  LogAnaCache(const LogAnaCache&) = delete;
  LogAnaCache& operator=(const LogAnaCache&) = delete;

  // Replaces the entries with the file's. A missing file gives an empty
  // store; a damaged one keeps every complete record before the damage, and
  // is kept aside while those records are saved as the new file.
  void Load();
  // Writes the file when something lasting changed, after any save in
  // flight. False when a save was needed and failed: the previous file is
  // then left as it was.
  bool Save();
  // Save on a thread of its own, which copies the entries under the store's
  // lock, then compresses and writes them: the caller does not wait (its
  // own calls of the store wait only while the copy is made). While a save
  // is in flight a new request is kept and made when it ends. Changes made
  // after the copy stay in the journal and dirty the store, so the next save
  // takes them. A failure is shown by the next Save, SaveInBackground or
  // WaitForSave, on its caller's thread.
  void SaveInBackground();
  // Waits for a save in flight (and a request kept for after it). False when
  // one failed; its message box is shown here.
  bool WaitForSave();

  // Removes every entry, transient ones too.
  void Clear();
  // The value, or nothing when the key is absent.
  std::optional<std::u16string> Get(std::u16string_view key) const;
  // Adds the key when missing; replaces value (and player, when given) only
  // when the value differs.
  void Set(std::u16string_view key, std::u16string_view value,
           std::optional<std::u16string_view> player);

  // Calls `visit` for each entry in key order while holding the lock: the
  // worker's copy of the keys. `visit` must not call back into the store.
  void ForEach(const std::function<void(const std::u16string& key, const CacheEntry& entry)>& visit) const;

  // The absolute paths of the damaged files kept aside since the last call,
  // oldest first: each is for the player to be told of once.
  std::vector<std::string> TakeKeptCopies();

  bool dirty() const;
  std::size_t size() const;
  const std::string& path() const { return path_; }

 private:
  // What identifies the file as this store last read or wrote it.
  struct FileStamp {
    std::uint64_t device = 0, inode = 0, size = 0;
    std::int64_t mtime_ns = 0;
    bool exists = false;
    bool operator==(const FileStamp&) const = default;
  };

  // What reading the file now at the path into a map found.
  struct FileRead {
    bool opened = false;
    // There is a file, not of zero bytes, and it was not read whole.
    bool damaged = false;
    std::uint32_t version = 0xFFFFFFFFu;
    FileStamp stamp;
  };
  FileRead ReadFile(Map& entries) const;
  // A damaged file found by Load: kept aside and replaced by what was read.
  void ReplaceDamaged();
  void MergeSavedByOthers();
  // Applies the journal's changes (every process's, in order) to the
  // entries; lasting entries only, as a transient one is never journaled.
  void ApplyJournal();
  // A file that cannot even be opened is passed over silently: neither
  // written nor a failure message. A damaged file still at the path is
  // renamed aside before the new one takes its place; when that fails,
  // nothing is written over it.
  struct WriteOutcome {
    bool written = false;
    const char* failure = nullptr;
    std::string kept;  // the damaged file's new path, when one was kept
  };
  WriteOutcome WriteFile(const std::string& records, const std::optional<FileStamp>& damaged);
  // Renames the file at the path aside; its new path, empty on failure.
  std::string KeepAside();
  // A write's result for the store: under the lock.
  void Written(const WriteOutcome& outcome);
  std::string Records() const;
  // What a save writes, copied under the lock; null when nothing changed.
  struct Snapshot;
  std::unique_ptr<Snapshot> TakeSnapshot();
  // Writes the snapshot and empties the journal of what it holds.
  WriteOutcome WriteSnapshot(Snapshot& snapshot);
  void RunSaves();
  bool ShowFailure();
  // Shows a failed save's message, unless one was shown since the last save
  // that succeeded: a page that goes on storing gets it once, not per save.
  void ReportFailure(const char* failure);
  // Of the open `fd`, or of the path when fd is -1.
  FileStamp StampOfFile(int fd = -1) const;

  const std::string path_;
  mutable std::mutex lock_;
  Map entries_;
  bool dirty_ = false;
  // Lasting keys this process changed since its last load or save, and
  // whether it cleared the store: what a merge keeps of its own.
  std::set<std::u16string, std::less<>> changed_;
  bool cleared_ = false;
  FileStamp stamp_;
  // The file at the path as found damaged, until it is kept aside.
  std::optional<FileStamp> damaged_;
  std::vector<std::string> kept_;
  CacheJournal journal_;

  // The saving thread. `saver_` is started and joined by the thread that
  // asks for saves; the rest is under `saverLock_`.
  std::thread saver_;
  std::mutex saverLock_;
  bool saving_ = false;
  bool again_ = false;
  const char* failure_ = nullptr;
  bool failureShown_ = false;
};

}  // namespace balvek::analysis
