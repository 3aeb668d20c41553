/*
 * Names, reads, writes and places gzip record files in the record folder. ReadRecordFile inflates
 * a whole record under a size cap, and WriteRecordFile fills a placeholder without truncating it.
 * MakeRecordPath builds the month folder for a name given by a page, and CreateRecordPlaceholder
 * then creates that file empty.
 */
#include "analysis/RecordFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>

#include "analysis/RecordName.h"
#include "platform/Folders.h"
#include "platform/Text.h"

namespace balvek::analysis {
namespace {

constexpr unsigned kReadBlock = 4096;

}  // namespace

bool IsRecordFileName(std::string_view file_name) {
  std::string_view::size_type dot = file_name.rfind('.');
  return dot != std::string_view::npos && platform::EqualsIgnoringAsciiCase(file_name.substr(dot), ".mjlog");
}

std::string_view RecordNameOfFile(std::string_view path) {
  std::string_view::size_type slash = path.rfind('/');
  if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  // Six is the length of ".mjlog": "dir/x.MJLOG" gives "x", while a path without that extension
  // comes back as its bare file name.
  return IsRecordFileName(path) ? path.substr(0, path.size() - 6) : path;
}

int ReadRecordFile(const std::string& path, std::string& buffer) {
  buffer.clear();
  if (path.empty()) return 1;
  gzFile file = gzopen(path.c_str(), "rb");
  if (!file) return 1;
  char block[kReadBlock];
  int n;
  while ((n = gzread(file, block, kReadBlock)) > 0) {
    // Checked before appending, so the buffer never grows past the cap; n = -1 marks the overflow
    // for the check below.
    if (buffer.size() + static_cast<std::size_t>(n) > kMaxRecordBytes) {
      n = -1;
      break;
    }
    buffer.append(block, static_cast<std::size_t>(n));
  }
  // A cut stream is not a "serious" error to gzread: it ends with 0 and only
  // gzerror and gzclose tell that the data stopped inside the stream.
  int error = Z_OK;
  gzerror(file, &error);
  const bool closed = gzclose(file) == Z_OK;
  if (n < 0 || error != Z_OK || !closed || buffer.empty()) {
    buffer.clear();
    return 1;
  }
  return 0;
}

int WriteRecordFile(const std::string& path, std::string_view bytes) {
  // No O_TRUNC here: the old length is read right after opening, so a partial write can be cut
  // back to it.
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  struct stat before {};
  fstat(fd, &before);
  std::string_view rest = bytes;
  while (!rest.empty()) {
    ssize_t n = write(fd, rest.data(), rest.size());
    // An interrupted write is retried; a write of zero bytes ends the loop as a failure.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  bool ok = rest.empty();
  // A part of a record would never be downloaded again: keep the placeholder.
  if (!ok && ftruncate(fd, before.st_size) != 0) ok = false;
  if (close(fd) != 0) ok = false;
  return ok ? 0 : 1;
}

std::optional<std::string> MakeRecordPath(std::string_view name,
                                          const platform::SettingsFile& settings) {
  // The name comes from a page: only what the walk would take as a record.
  if (!IsRecordName(platform::Utf8ToUtf16(name))) return std::nullopt;
  const std::string folder = platform::GetLogPath(settings);
  if (!platform::IsWritableFolder(folder)) return std::nullopt;
  unsigned month = 0;
  // The month folder is the number read from up to six leading digits, without leading zeros:
  // "012345ab" gives folder "12345".
  for (std::size_t i = 0; i < 6 && i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i)
    month = month * 10 + static_cast<unsigned>(name[i] - '0');
  const std::string log = platform::JoinPath(folder, "log");
  const std::string month_folder = platform::JoinPath(log, std::to_string(month));
  platform::CreateFolder(log);
  platform::CreateFolder(month_folder);
  return platform::JoinPath(month_folder, std::string(name) + ".mjlog");
}

void CreateRecordPlaceholder(std::string_view name, const platform::SettingsFile& settings) {
  std::optional<std::string> path = MakeRecordPath(name, settings);
  if (!path) return;
  // Without O_TRUNC, an existing record keeps its bytes.
  int fd = open(path->c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd >= 0) close(fd);
}

}  // namespace balvek::analysis
