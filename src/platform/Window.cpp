/*
 * Keeps a process-wide registry from handles to handlers and makes every message run on the bound
 * main thread: a call already on it runs the handler directly, and any other call is wrapped as an
 * idle source on GLib's default context at kMessagePriority. Deliver looks the handler up when the
 * message runs, so a window erased in between yields 0. A send from another thread shares a
 * CrossThreadSend with its queued task, whose state decides whether a timed-out sender may
 * withdraw or must wait. PostQuitMessage and RunMessageLoop communicate through the atomics
 * quitPosted and quitCode.
 */
#include "platform/Window.h"

#include <glib.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace balvek::platform {

namespace {

struct Entry {
  MessageHandler* handler;
  WindowHandle parent;
};

struct Registry {
  std::mutex lock;
  std::unordered_map<WindowHandle, Entry> windows;
  // Only grows: each window takes the next value, so an erased handle is not given to a later
  // window unless the counter wraps.
  WindowHandle last = kNoWindow;
  std::thread::id mainThread;
  bool bound = false;
};

Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

std::atomic<std::size_t> pending{0};
std::atomic<bool> quitPosted{false};
std::atomic<int> quitCode{0};

MessageHandler* Find(WindowHandle window) {
  Registry& r = TheRegistry();
  std::lock_guard guard(r.lock);
  const auto it = r.windows.find(window);
  return it == r.windows.end() ? nullptr : it->second.handler;
}

// Handles one message on the main thread; a window that is gone gets nothing.
LRESULT Deliver(WindowHandle window, std::uint32_t message, WPARAM wParam, LPARAM lParam) {
  MessageHandler* handler = Find(window);
  return handler ? handler->HandleMessage(window, message, wParam, lParam) : 0;
}

static_assert(kMessagePriority == G_PRIORITY_HIGH_IDLE);

// Runs `task` on the main context from an idle source. g_main_context_invoke
// is not used: it runs the function on the calling thread whenever nobody
// owns the context, which is the case between loop iterations.
// The count goes up once the task is made and down before it runs: the pair
// orders everything the poster wrote before the task, as the context's lock
// does, in a way that ThreadSanitizer sees (GLib's lock is a bare futex).
void QueueToMainThread(std::function<void()> task) {
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, kMessagePriority);
  // Owned by the source and deleted by its destroy function once the source is removed after
  // running.
  auto* owned = new std::function<void()>(std::move(task));
  g_source_set_callback(
      source,
      [](gpointer data) -> gboolean {
        --pending;
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      owned, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  ++pending;
  g_source_attach(source, g_main_context_default());
  g_source_unref(source);
}

// A send from another thread, shared by the sender and the queued task.
struct CrossThreadSend {
  // Queued moves to Running and then Done, or to Withdrawn when a timed-out sender gets there
  // first; the shared pointer keeps the object alive for whichever side ends last.
  enum class State { Queued, Running, Done, Withdrawn };
  std::mutex lock;
  std::condition_variable changed;
  State state = State::Queued;
  LRESULT result = 0;
};

}  // namespace

void BindMainThread() {
  Registry& r = TheRegistry();
  std::lock_guard guard(r.lock);
  r.mainThread = std::this_thread::get_id();
  r.bound = true;
}

bool IsMainThread() {
  Registry& r = TheRegistry();
  std::lock_guard guard(r.lock);
  return r.bound && r.mainThread == std::this_thread::get_id();
}

Window::Window(MessageHandler& handler, WindowHandle parent) {
  Registry& r = TheRegistry();
  std::lock_guard guard(r.lock);
  // Binds the constructing thread when BindMainThread has not been called.
  if (!r.bound) {
    r.mainThread = std::this_thread::get_id();
    r.bound = true;
  }
  handle_ = ++r.last;
  r.windows.emplace(handle_, Entry{&handler, parent});
}

Window::~Window() {
  Registry& r = TheRegistry();
  std::lock_guard guard(r.lock);
  r.windows.erase(handle_);
}

bool IsWindow(WindowHandle window) { return Find(window) != nullptr; }

WindowHandle GetParent(WindowHandle window) {
  Registry& r = TheRegistry();
  std::lock_guard guard(r.lock);
  const auto it = r.windows.find(window);
  return it == r.windows.end() ? kNoWindow : it->second.parent;
}

LRESULT SendMessage(WindowHandle window, std::uint32_t message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  // G_MAXUINT32 is the no-limit case below, so this call never times out.
  SendMessageTimeout(window, message, wParam, lParam, G_MAXUINT32, &result);
  return result;
}

bool SendMessageTimeout(WindowHandle window, std::uint32_t message, WPARAM wParam, LPARAM lParam,
                        std::uint32_t timeoutMs, LRESULT* result) {
  if (result) *result = 0;
  // A window erased after this check still has the send queued; Deliver then gives 0 and the call
  // returns true.
  if (!IsWindow(window)) return false;
  if (IsMainThread()) {
    const LRESULT answer = Deliver(window, message, wParam, lParam);
    if (result) *result = answer;
    return true;
  }
  auto send = std::make_shared<CrossThreadSend>();
  QueueToMainThread([send, window, message, wParam, lParam] {
    {
      std::lock_guard guard(send->lock);
      // A withdrawn send touches neither the window nor the parameters.
      if (send->state == CrossThreadSend::State::Withdrawn) return;
      send->state = CrossThreadSend::State::Running;
    }
    const LRESULT answer = Deliver(window, message, wParam, lParam);
    std::lock_guard guard(send->lock);
    send->result = answer;
    send->state = CrossThreadSend::State::Done;
    send->changed.notify_all();
  });
  std::unique_lock guard(send->lock);
  const auto done = [&] { return send->state == CrossThreadSend::State::Done; };
  if (timeoutMs == G_MAXUINT32) {
    send->changed.wait(guard, done);
  } else if (!send->changed.wait_for(guard, std::chrono::milliseconds(timeoutMs), done)) {
    // Only a task not yet started can be withdrawn; once it runs, the sender waits for Done
    // however long that takes.
    if (send->state == CrossThreadSend::State::Queued) {
      send->state = CrossThreadSend::State::Withdrawn;
      return false;
    }
    send->changed.wait(guard, done);
  }
  if (result) *result = send->result;
  return true;
}

bool PostMessage(WindowHandle window, std::uint32_t message, WPARAM wParam, LPARAM lParam) {
  if (!IsWindow(window)) return false;
  QueueToMainThread([window, message, wParam, lParam] { Deliver(window, message, wParam, lParam); });
  return true;
}

std::size_t PendingMessages() { return pending.load(); }

void PostQuitMessage(int code) {
  quitCode = code;
  quitPosted = true;
  // Wakes a blocking iteration so that RunMessageLoop checks quitPosted again.
  g_main_context_wakeup(g_main_context_default());
}

int RunMessageLoop(const std::function<bool()>& keepRunning) {
  GMainContext* context = g_main_context_default();
  while (!quitPosted) {
    if (keepRunning && !keepRunning()) return 0;
    g_main_context_iteration(context, TRUE);
  }
  // Cleared so that a later RunMessageLoop runs until its own quit.
  quitPosted = false;
  return quitCode;
}

// Does not block: returns false when no source was ready.
bool PumpMessages() { return g_main_context_iteration(g_main_context_default(), FALSE); }

}  // namespace balvek::platform
