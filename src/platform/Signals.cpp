/*
 * Routes SIGINT and SIGTERM to the main loop: the handler writes the signal number into a
 * non-blocking pipe, a GLib fd source watches its read end, and that source calls the function
 * given to InterruptWatch. The pipe ends, the caught flag and the saved handlers live at file
 * scope and are shared by the handler, the constructor and the destructor. Once one signal is
 * caught, any further one ends the process from inside the handler through EndBySignal.
 */
#include "platform/Signals.h"

#include <fcntl.h>
#include <glib-unix.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace balvek::platform {
namespace {

constexpr int kWatched[] = {SIGINT, SIGTERM};

// The handler only writes the signal's number to a pipe that the main loop
// reads: nothing else is safe inside it.
int wakeRead = -1, wakeWrite = -1;
volatile sig_atomic_t caught = 0;
struct sigaction previous[2];

void OnSignal(int signal) {
  // Once a signal is recorded, the next one ends the process at once with its own number.
  if (caught) EndBySignal(signal);
  caught = signal;
  const unsigned char number = static_cast<unsigned char>(signal);
  const int saved = errno;
  (void)!write(wakeWrite, &number, 1);
  errno = saved;
}

}  // namespace

InterruptWatch::InterruptWatch(std::function<void(int signal)> onSignal) : onSignal_(std::move(onSignal)) {
  int fds[2];
  // On failure source_ stays 0, no handler is installed and the destructor does nothing.
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
  wakeRead = fds[0];
  wakeWrite = fds[1];
  caught = 0;
  source_ = g_unix_fd_add(
      wakeRead, G_IO_IN,
      [](int fd, GIOCondition, gpointer data) -> gboolean {
        unsigned char number = 0;
        if (read(fd, &number, 1) == 1) static_cast<InterruptWatch*>(data)->onSignal_(number);
        return G_SOURCE_CONTINUE;
      },
      this);
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int i = 0; i < 2; ++i) sigaction(kWatched[i], &action, &previous[i]);
}

InterruptWatch::~InterruptWatch() {
  if (!source_) return;
  for (int i = 0; i < 2; ++i) sigaction(kWatched[i], &previous[i], nullptr);
  g_source_remove(source_);
  close(wakeRead);
  close(wakeWrite);
  wakeRead = wakeWrite = -1;
}

void EndBySignal(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  // The default action goes back first so that raise does not re-enter OnSignal; the unblock is
  // needed because a signal stays blocked while its handler runs.
  sigaction(signal, &action, nullptr);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, signal);
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  raise(signal);
  _exit(128 + signal);  // a signal whose default action does not end the process
}

}  // namespace balvek::platform
