#pragma once
// The cache store's write-ahead journal, "<store file>.journal": every change
// of a lasting entry is appended as it happens, a load replays the journal
// over the saved file, and a save that wrote the file empties it. A process
// that ends without saving (WebKit ends or replaces its web process at will)
// loses nothing; several processes may append at once.
//
// Record: u32 body length, then the body: 'S', key, value, u8 has-player,
// player (strings: u32 length in UTF-16 units, UTF-16LE) or 'C' for a clear.
// A record cut short by a crash is dropped, with everything after it.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace balvek::analysis {

struct JournalChange {
  bool clear = false;
  std::u16string key, value;
  std::optional<std::u16string> player;
};

class CacheJournal {
 public:
  explicit CacheJournal(std::string path);
  ~CacheJournal();
  CacheJournal(const CacheJournal&) = delete;
  CacheJournal& operator=(const CacheJournal&) = delete;

  // One write each; false when the journal cannot be written.
  bool AppendSet(std::u16string_view key, std::u16string_view value, std::optional<std::u16string_view> player);
  bool AppendClear();

  // Calls `apply` for each complete record, oldest first; the number applied.
  std::size_t Replay(const std::function<void(const JournalChange&)>& apply);

  // Held around a save: appends of every process wait, so nothing is
  // appended between the save's replay and Empty.
  class SaveGuard {
   public:
    explicit SaveGuard(CacheJournal& journal);
    ~SaveGuard();
    SaveGuard(const SaveGuard&) = delete;
    SaveGuard& operator=(const SaveGuard&) = delete;
    // The saved file holds every change: the journal starts again. False
    // when it could not be emptied (its changes are then replayed again).
    bool Empty();
    // Bytes in the journal now; -1 when unknown.
    long long Size() const;
    // Whether every record in the journal is one this object appended or
    // replayed: replaying it then changes nothing.
    bool HoldsOnlyKnown() const;

   private:
    CacheJournal& journal_;
  };

  const std::string& path() const { return path_; }

 private:
  bool Open();
  bool Append(const std::string& body);
  std::size_t ReplayLocked(const std::function<void(const JournalChange&)>& apply);
  friend class SaveGuard;

  const std::string path_;
  int fd_ = -1;
  bool exclusive_ = false;  // inside a SaveGuard
  // The journal's first bytes whose records this object appended or
  // replayed; -1 once another process's record may stand among them.
  long long known_ = 0;
};

}  // namespace balvek::analysis
