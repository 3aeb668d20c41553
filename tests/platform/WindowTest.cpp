/*
 * Tests the platform's message-window layer on a GLib main context. Posts and sends from worker
 * threads are queued, and they run only on the thread bound by BindMainThread, only when that
 * thread pumps, and in the order they were posted. Each test binds the main thread first and
 * creates RecordingWindow fakes, which record each message with the thread that handled it.
 * Delivery is then driven through PumpMessages, PumpUntil or RunMessageLoop. The cases cover
 * ordering, turns shared with GLib timers, handles of destroyed windows, blocking and timed-out
 * sends, and quit codes.
 */
#include <glib.h>
#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "fakes/RecordingWindow.h"
#include "platform/Window.h"

namespace balvek::platform {
namespace {

using fakes::RecordingWindow;

// Pumps the main context until `done` or a second has passed.
template <class Done>
void PumpUntil(Done done) {
  // When PumpMessages reports nothing handled, each round sleeps 1 ms, so an idle wait ends after
  // about a second; rounds that find work do not sleep, so a busy loop can end sooner.
  for (int i = 0; i < 1000 && !done(); ++i) {
    if (!PumpMessages()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

TEST(Window, PostsFromAWorkerArriveOnTheMainThreadInOrder) {
  BindMainThread();
  RecordingWindow window;
  std::thread worker([&] {
    for (int i = 0; i < 50; ++i) PostMessage(window.handle(), 0x8000, static_cast<WPARAM>(i), 0);
  });
  worker.join();
  EXPECT_TRUE(window.received().empty()) << "nothing runs before the main loop takes it";
  // PendingMessages counts posts queued but not yet handled, so after the join all 50 are waiting.
  EXPECT_EQ(PendingMessages(), 50u);
  PumpUntil([&] { return window.received().size() == 50; });
  ASSERT_EQ(window.received().size(), 50u);
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(window.received()[i].wParam, static_cast<WPARAM>(i));
    // Every message is handled on the test's own thread, never on the worker that posted it.
    EXPECT_EQ(window.received()[i].thread, std::this_thread::get_id());
  }
  EXPECT_EQ(PendingMessages(), 0u);
}

// A page's timers and drawing (WebKit gives them G_PRIORITY_HIGH_IDLE) take
// their turn among a run's queued steps instead of waiting for the queue to
// empty.
TEST(Window, QueuedMessagesTakeTurnsWithTimersOfWebKitsPriority) {
  BindMainThread();
  RecordingWindow window;
  struct Timer {
    RecordingWindow* window;
    std::optional<std::size_t> handledBefore;  // messages handled when it fired
  } timer{&window, std::nullopt};
  // A zero interval makes the timer ready on the first pump; it records how many of the 200
  // messages had been handled at that moment and removes itself by returning G_SOURCE_REMOVE.
  const guint source = g_timeout_add_full(
      G_PRIORITY_HIGH_IDLE, 0,
      [](gpointer data) -> gboolean {
        auto* t = static_cast<Timer*>(data);
        t->handledBefore = t->window->received().size();
        return G_SOURCE_REMOVE;
      },
      &timer, nullptr);
  std::thread worker([&] {
    for (int i = 0; i < 200; ++i) PostMessage(window.handle(), 0x8000, static_cast<WPARAM>(i), 0);
  });
  worker.join();
  PumpUntil([&] { return timer.handledBefore && window.received().size() == 200; });
  if (!timer.handledBefore) g_source_remove(source);  // it must not fire into a later test
  ASSERT_TRUE(timer.handledBefore);
  // Any count below 200 shows the timer ran between queued messages instead of after all of them.
  EXPECT_LT(*timer.handledBefore, 200u) << "the timer waited for every queued message";
}

TEST(Window, LateMessagesFindNothing) {
  BindMainThread();
  std::optional<RecordingWindow> window(std::in_place);
  const WindowHandle handle = window->handle();
  ASSERT_TRUE(PostMessage(handle, 0x8000, 1, 0));
  // Destroying the window leaves the first post queued for a handle that no longer exists.
  window.reset();
  EXPECT_FALSE(IsWindow(handle));
  EXPECT_EQ(GetParent(handle), kNoWindow);
  EXPECT_FALSE(PostMessage(handle, 0x8000, 2, 0));
  EXPECT_EQ(SendMessage(handle, 0x8000, 3, 0), 0);
  PumpUntil([] { return PendingMessages() == 0; });  // the queued one is dropped without harm
  RecordingWindow next;
  EXPECT_NE(next.handle(), handle) << "handles are not reused";
}

TEST(Window, SendWaitsForTheMainThreadsAnswer) {
  BindMainThread();
  RecordingWindow parent;
  RecordingWindow window(parent.handle(), 42);
  EXPECT_EQ(GetParent(window.handle()), parent.handle());
  // On the main thread the handler runs directly and returns the 42 given to the constructor.
  EXPECT_EQ(SendMessage(window.handle(), 0x8001, 0, 0), 42);  // same thread: at once
  ASSERT_EQ(window.received().size(), 1u);

  LRESULT answer = 0;
  // From a worker, SendMessage blocks until the main thread pumps, so the pump must come before
  // the join; joining first would wait on a thread that never answers.
  std::thread worker([&] { answer = SendMessage(window.handle(), 0x8002, 0, 0); });
  PumpUntil([&] { return window.received().size() == 2; });
  worker.join();
  EXPECT_EQ(answer, 42);
  EXPECT_EQ(window.received()[1].thread, std::this_thread::get_id());
}

TEST(Window, TimedOutSendIsWithdrawn) {
  BindMainThread();
  RecordingWindow window(kNoWindow, 5);
  bool delivered = true;
  std::thread worker([&] {
    LRESULT result = -1;
    // The timeout is 1, and nothing pumps while the worker waits, so the send cannot be answered.
    delivered = SendMessageTimeout(window.handle(), 0x8003, 0, 0, 1, &result);
  });
  worker.join();  // the main thread is not pumping: the send must time out
  EXPECT_FALSE(delivered);
  // Pumping afterwards must not deliver the withdrawn send.
  PumpUntil([] { return PendingMessages() == 0; });
  EXPECT_TRUE(window.received().empty()) << "the sender's parameters are never read after the time-out";

  LRESULT result = 0;
  // With a long timeout and a pumping main thread, the answer is the window's value, 5.
  std::thread second([&] { delivered = SendMessageTimeout(window.handle(), 0x8003, 0, 0, 5000, &result); });
  PumpUntil([&] { return !window.received().empty(); });
  second.join();
  EXPECT_TRUE(delivered);
  EXPECT_EQ(result, 5);
}

TEST(Window, QuitEndsTheLoopWithItsCode) {
  BindMainThread();
  RecordingWindow window;
  std::thread worker([&] {
    PostMessage(window.handle(), 0x8000, 0, 0);
    // The post is queued before the quit by the same thread, so the message is handled before the
    // loop ends.
    PostQuitMessage(7);
  });
  // RunMessageLoop returns the code given to PostQuitMessage, 7 here.
  EXPECT_EQ(RunMessageLoop(), 7);
  worker.join();
  PumpUntil([] { return PendingMessages() == 0; });
  EXPECT_EQ(RunMessageLoop([] { return false; }), 0) << "nothing left to do";
}

}  // namespace
}  // namespace balvek::platform
