/*
 * Answers the client's file-system questions: the XDG special folders, resolved from the
 * environment at each call; stat-based tests of paths; folder creation; and a rename-then-sync
 * commit of a new file. A folder listing takes one statx per entry and reports its name, type,
 * size and a creation time in 100 ns units since 1601.
 */
#include "platform/Folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <glib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>

namespace balvek::platform {
namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

std::string Home() {
  std::string home = Env("HOME");
  // An unset or empty HOME falls back to the root, so the paths joined onto it stay absolute.
  return home.empty() ? std::string("/") : home;
}

std::string ConfigFolder() {
  std::string config = Env("XDG_CONFIG_HOME");
  return config.empty() ? JoinPath(Home(), ".config") : config;
}

// XDG_DOCUMENTS_DIR="$HOME/Docs" in user-dirs.dirs; only "$HOME/..." and
// absolute values are valid there.
std::string DocumentsFromUserDirs() {
  std::ifstream in(JoinPath(ConfigFolder(), "user-dirs.dirs"));
  const std::string key = "XDG_DOCUMENTS_DIR=\"";
  std::string line;
  while (std::getline(in, line)) {
    // Only lines that begin exactly with the key count, so indented or commented lines never
    // match. E.g. XDG_DOCUMENTS_DIR="$HOME/Docs" yields Home() + "/Docs".
    if (line.compare(0, key.size(), key) != 0) continue;
    std::string value = line.substr(key.size());
    std::string::size_type quote = value.rfind('"');
    // A value with no closing quote ends the search at once; later lines are not tried.
    if (quote == std::string::npos) return {};
    value.resize(quote);
    if (value.compare(0, 5, "$HOME") == 0) return Home() + value.substr(5);
    if (!value.empty() && value[0] == '/') return value;
    // A relative value is refused, which leaves DocumentsFolder to fall back to $HOME/Documents.
    return {};
  }
  return {};
}

constexpr unsigned kStatxWanted = STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_BTIME | STATX_MTIME;

FileTime CreationTime(const struct statx& sx) {
  // A file system without birth times leaves STATX_BTIME out of stx_mask, and the modification
  // time stands in.
  if (sx.stx_mask & STATX_BTIME) return FileTimeFromUnix(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec);
  return FileTimeFromUnix(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
}

}  // namespace

std::string LocalAppDataFolder() {
  std::string data = Env("XDG_DATA_HOME");
  return data.empty() ? JoinPath(JoinPath(Home(), ".local"), "share") : data;
}

std::string DataFolder() {
  return JoinPath(JoinPath(JoinPath(LocalAppDataFolder(), "D-ORB"), "balvek"), "app");
}

std::string PrepareDataFolder() {
  std::string path = LocalAppDataFolder();
  for (const char* level : {"D-ORB", "balvek", "app"}) {
    path = JoinPath(path, level);
    // The result of each level is ignored: a level that exists fails mkdir, and the loop goes on
    // to the next one.
    CreateFolder(path);
  }
  return path;
}

std::string DocumentsFolder() {
  std::string documents = DocumentsFromUserDirs();
  return documents.empty() ? JoinPath(Home(), "Documents") : documents;
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string path(folder);
  // An empty folder gives "/" + name, e.g. JoinPath("", "a") is "/a".
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

bool PathExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && stat(path.c_str(), &st) == 0;
}

bool IsFolder(const std::string& path) {
  struct stat st {};
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Like the read-only attribute: a file without any write permission bit
// counts as read-only even for a user (root) whom access() would let write.
bool IsReadOnly(const std::string& path) {
  struct stat st {};
  if (path.empty() || stat(path.c_str(), &st) != 0) return false;
  // E.g. mode 0444 counts as read-only even for root, while mode 0644 on another user's file is
  // read-only through access().
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return true;
  return access(path.c_str(), W_OK) != 0;
}

bool IsWritableFolder(const std::string& path) {
  return IsFolder(path) && !IsReadOnly(path);
}

bool CommitNewFile(const std::string& fresh, const std::string& path) {
  if (rename(fresh.c_str(), path.c_str()) != 0) return false;
  const std::string::size_type slash = path.find_last_of('/');
  // E.g. "/x" syncs "/", "x" syncs ".", and "a/b/x" syncs "a/b".
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  // Best effort: some file systems refuse to sync a folder, and the file
  // itself is complete on disk either way.
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
  return true;
}

bool CreateFolder(const std::string& path) {
  return !path.empty() && mkdir(path.c_str(), 0777) == 0;
}

bool CreateFolderWithParents(const std::string& path, unsigned mode) {
  return !path.empty() && g_mkdir_with_parents(path.c_str(), static_cast<int>(mode)) == 0 && IsFolder(path);
}

FileTime FileTimeFromUnix(std::int64_t seconds, std::uint32_t nanoseconds) {
  constexpr std::int64_t kSecondsFrom1601To1970 = 11644473600;
  // E.g. Unix second 0 with 500 ns gives 116444736000000000 + 5; nanoseconds below 100 are
  // dropped.
  return static_cast<FileTime>(seconds + kSecondsFrom1601To1970) * 10000000u + nanoseconds / 100u;
}

bool ListFolder(const std::string& folder,
                const std::function<bool(const FolderEntry&)>& visit) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
  if (!dir) return false;
  // statx relative to the listing's own descriptor needs no full path to be built for each entry.
  const int fd = dirfd(dir.get());
  // One entry object is reused for every call, so visit must copy whatever it keeps past its call.
  FolderEntry entry;
  while (dirent* e = readdir(dir.get())) {
    if (e->d_name[0] == '.' && (e->d_name[1] == 0 || (e->d_name[1] == '.' && e->d_name[2] == 0)))
      continue;
    // One statx per entry gives type, size and birth time together.
    struct statx sx {};
    // Flags 0 follow symbolic links, so a link to a folder reports is_folder true along with its
    // target's size.
    if (statx(fd, e->d_name, 0, kStatxWanted, &sx) != 0) continue;  // gone, or a dangling link
    entry.name = e->d_name;
    entry.is_folder = S_ISDIR(sx.stx_mode);
    entry.size = sx.stx_size;
    entry.creation_time = CreationTime(sx);
    if (!visit(entry)) break;
  }
  return true;
}

FileTime FileCreationTime(const std::string& path) {
  struct statx sx {};
  if (path.empty() || statx(AT_FDCWD, path.c_str(), 0, kStatxWanted, &sx) != 0) return 0;
  return CreationTime(sx);
}

}  // namespace balvek::platform
