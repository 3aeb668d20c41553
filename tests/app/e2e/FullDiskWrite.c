/* LD_PRELOAD stand-in for a full disk where a test may not mount a small
 * tmpfs: every write to a file whose name ends in ".dat.new" (the cache
 * store's new file) or ".dat.journal" fails with ENOSPC, as on a full
 * device; other files are written as usual. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

#define MAX_FDS 1024
static volatile char full[MAX_FDS];

static int ends_with(const char *text, const char *end) {
  size_t n = strlen(text), m = strlen(end);
  return n >= m && strcmp(text + n - m, end) == 0;
}

static int mark(int fd, const char *path) {
  if (fd >= 0 && fd < MAX_FDS) full[fd] = path && (ends_with(path, ".dat.new") || ends_with(path, ".dat.journal"));
  return fd;
}

static mode_t mode_of(int flags, va_list args) {
  return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(args, mode_t) : 0;
}

int open(const char *path, int flags, ...) {
  static int (*real)(const char *, int, ...);
  if (!real) real = dlsym(RTLD_NEXT, "open");
  va_list args;
  va_start(args, flags);
  mode_t mode = mode_of(flags, args);
  va_end(args);
  return mark(real(path, flags, mode), path);
}

int open64(const char *path, int flags, ...) {
  static int (*real)(const char *, int, ...);
  if (!real) real = dlsym(RTLD_NEXT, "open64");
  va_list args;
  va_start(args, flags);
  mode_t mode = mode_of(flags, args);
  va_end(args);
  return mark(real(path, flags, mode), path);
}

int dup(int fd) {
  static int (*real)(int);
  if (!real) real = dlsym(RTLD_NEXT, "dup");
  int copy = real(fd);
  if (copy >= 0 && copy < MAX_FDS) full[copy] = fd >= 0 && fd < MAX_FDS && full[fd];
  return copy;
}

int close(int fd) {
  static int (*real)(int);
  if (!real) real = dlsym(RTLD_NEXT, "close");
  if (fd >= 0 && fd < MAX_FDS) full[fd] = 0;
  return real(fd);
}

ssize_t write(int fd, const void *data, size_t size) {
  static ssize_t (*real)(int, const void *, size_t);
  if (!real) real = dlsym(RTLD_NEXT, "write");
  if (fd >= 0 && fd < MAX_FDS && full[fd] && size > 0) {
    errno = ENOSPC;
    return -1;
  }
  return real(fd, data, size);
}
