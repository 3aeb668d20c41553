/*
 * Keeps a write-ahead journal file of cache changes, each stored as a u32 length followed by a
 * body, and reads it back. Append builds a record, takes a shared flock unless a SaveGuard already
 * holds the exclusive one, and writes it with one write call. Replay reads the whole file under
 * the same shared lock, then decodes it with Reader and ParseBody until the first record that is
 * short or malformed. known_ counts the journal bytes this object wrote or read, or is -1 once it
 * has lost track. A SaveGuard holds the exclusive lock for its lifetime and sets exclusive_, which
 * makes Append and Replay skip their own locking and lets Size, HoldsOnlyKnown and Empty act.
 */
#include "analysis/CacheJournal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace balvek::analysis {
namespace {

// PutU32 and the memcpy reads copy the in-memory bytes, so the file's little-endian layout holds
// only on a little-endian host.
static_assert(std::endian::native == std::endian::little);

void Lock(int fd, int how) {
  // Retried only when a signal interrupts the call; any other failure leaves the loop without the
  // lock.
  while (flock(fd, how) != 0 && errno == EINTR) {
  }
}

void PutU32(std::string& out, std::uint32_t value) { out.append(reinterpret_cast<const char*>(&value), 4); }

void PutString(std::string& out, std::u16string_view text) {
  PutU32(out, static_cast<std::uint32_t>(text.size()));
  out.append(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t));
}

class Reader {
 public:
  explicit Reader(std::string_view data) : data_(data) {}
  bool U32(std::uint32_t& value) {
    if (data_.size() < 4) return false;
    std::memcpy(&value, data_.data(), 4);
    data_.remove_prefix(4);
    return true;
  }
  bool Byte(char& value) {
    if (data_.empty()) return false;
    value = data_[0];
    data_.remove_prefix(1);
    return true;
  }
  bool String(std::u16string& text) {
    std::uint32_t units;
    // Comparing against the remaining byte count halved means a huge length is never multiplied.
    // With 5 bytes left, 2 units fit, so a length of 3 fails.
    if (!U32(units) || data_.size() / sizeof(char16_t) < units) return false;
    text.assign(units, u'\0');
    std::memcpy(text.data(), data_.data(), units * sizeof(char16_t));
    data_.remove_prefix(units * sizeof(char16_t));
    return true;
  }
  bool Bytes(std::size_t size, std::string_view& out) {
    if (data_.size() < size) return false;
    out = data_.substr(0, size);
    data_.remove_prefix(size);
    return true;
  }
  bool empty() const { return data_.empty(); }

 private:
  std::string_view data_;
};

bool ParseBody(std::string_view body, JournalChange& change) {
  Reader reader(body);
  char op;
  if (!reader.Byte(op)) return false;
  // The same change object is reused for every record in ReplayLocked, so resetting it here keeps
  // one record's player from carrying into the next.
  change = JournalChange{};
  if (op == 'C') {
    change.clear = true;
    // A clear body must be exactly the one byte.
    return reader.empty();
  }
  char hasPlayer;
  if (op != 'S' || !reader.String(change.key) || !reader.String(change.value) || !reader.Byte(hasPlayer))
    return false;
  // Any nonzero flag byte means a player string follows.
  if (hasPlayer) {
    std::u16string player;
    if (!reader.String(player)) return false;
    change.player = std::move(player);
  }
  return reader.empty();
}

}  // namespace

CacheJournal::CacheJournal(std::string path) : path_(std::move(path)) {}

CacheJournal::~CacheJournal() {
  if (fd_ >= 0) close(fd_);
}

bool CacheJournal::Open() {
  // O_APPEND sends each write to the current end of the file, even while other processes append.
  // If the open fails, it is retried on the next call.
  if (fd_ < 0) fd_ = open(path_.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  return fd_ >= 0;
}

bool CacheJournal::Append(const std::string& body) {
  if (!Open()) return false;
  std::string record;
  record.reserve(4 + body.size());
  PutU32(record, static_cast<std::uint32_t>(body.size()));
  record += body;
  // A shared lock: appends of several processes go on side by side, a save
  // (exclusive) is not cut into. Inside a save this process holds it already.
  if (!exclusive_) Lock(fd_, LOCK_SH);
  ssize_t written;
  do written = write(fd_, record.data(), record.size());
  while (written < 0 && errno == EINTR);
  // Appended where the known part ended: still nothing unknown before it.
  const off_t end = lseek(fd_, 0, SEEK_CUR);
  // Example: known_ is 100 and a 20-byte record is written. If end is 120, known_ becomes 120. If
  // another process appended 30 bytes first, end is 150, so known_ becomes -1 and stays -1 until a
  // replay or Empty.
  known_ = written > 0 && known_ >= 0 && end == known_ + written ? end : -1;
  if (!exclusive_) Lock(fd_, LOCK_UN);
  // A partial write counts as a failure, although known_ above has already counted the bytes it
  // did write.
  return written == static_cast<ssize_t>(record.size());
}

bool CacheJournal::AppendSet(std::u16string_view key, std::u16string_view value,
                             std::optional<std::u16string_view> player) {
  std::string body;
  // 14 is 'S', three u32 length fields and the flag byte: 1 + 4 + 4 + 4 + 1.
  body.reserve(14 + 2 * (key.size() + value.size() + (player ? player->size() : 0)));
  body += 'S';
  PutString(body, key);
  PutString(body, value);
  body += player ? '\1' : '\0';
  if (player) PutString(body, *player);
  return Append(body);
}

bool CacheJournal::AppendClear() { return Append(std::string(1, 'C')); }

std::size_t CacheJournal::Replay(const std::function<void(const JournalChange&)>& apply) {
  if (!Open()) return 0;
  // flock on the same descriptor would convert the save's exclusive lock to a shared one, and the
  // unlock would then drop it entirely.
  if (exclusive_) return ReplayLocked(apply);
  Lock(fd_, LOCK_SH);
  const std::size_t applied = ReplayLocked(apply);
  Lock(fd_, LOCK_UN);
  return applied;
}

std::size_t CacheJournal::ReplayLocked(const std::function<void(const JournalChange&)>& apply) {
  std::string data;
  char buffer[1 << 16];
  for (off_t at = 0;;) {
    // pread reads from an explicit offset, starting at 0, so the O_APPEND file position does not
    // matter. The loop runs until end of file or an error.
    const ssize_t n = pread(fd_, buffer, sizeof buffer, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    data.append(buffer, static_cast<std::size_t>(n));
    at += n;
  }
  // Every byte read counts as known, whether or not it parses.
  known_ = static_cast<long long>(data.size());
  Reader reader(data);
  std::size_t applied = 0;
  JournalChange change;
  // The loop stops when fewer than 4 bytes remain, or at the first body that is cut short or
  // malformed. Nothing after that point is applied.
  for (std::uint32_t size; reader.U32(size);) {
    std::string_view body;
    if (!reader.Bytes(size, body) || !ParseBody(body, change)) break;
    apply(change);
    ++applied;
  }
  return applied;
}

CacheJournal::SaveGuard::SaveGuard(CacheJournal& journal) : journal_(journal) {
  // If the open fails, no lock is taken and exclusive_ stays false, so the destructor, Size and
  // Empty all do nothing.
  if (!journal_.Open()) return;
  Lock(journal_.fd_, LOCK_EX);
  journal_.exclusive_ = true;
}

CacheJournal::SaveGuard::~SaveGuard() {
  if (!journal_.exclusive_) return;
  journal_.exclusive_ = false;
  Lock(journal_.fd_, LOCK_UN);
}

long long CacheJournal::SaveGuard::Size() const {
  struct stat st {};
  return journal_.exclusive_ && fstat(journal_.fd_, &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

// Returns false when known_ is -1 or when Size cannot give a value.
bool CacheJournal::SaveGuard::HoldsOnlyKnown() const { return journal_.known_ >= 0 && Size() == journal_.known_; }

bool CacheJournal::SaveGuard::Empty() {
  // Truncated, not removed: other processes keep appending to this file.
  if (!journal_.exclusive_ || ftruncate(journal_.fd_, 0) != 0) return false;
  journal_.known_ = 0;
  return true;
}

}  // namespace balvek::analysis
