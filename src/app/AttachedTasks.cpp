/*
 * Keeps one reference on each object a window's worker attaches, so the object lives across the
 * main-thread calls posted for it. Handle reads the pointer from lParam and sends ATTACH to
 * Attach, which takes the reference, CALL to the task's Tick, and DETACH to Detach, which drops
 * it. StopAll only asks tasks to stop; the later detach does the release.
 */
#include "app/AttachedTasks.h"

#include <cstdint>

#include "platform/DebugLog.h"
#include "platform/Dialogs.h"
#include "platform/Messages.h"
#include "script/MainThreadTask.h"

namespace balvek::app {

namespace {

// Only for the %X in the log lines: the pointer is cut to the bits that fit in unsigned.
unsigned PointerBits(const void* p) { return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(p)); }

script::MainThreadTask* AsTask(script::Dispatch* object) { return dynamic_cast<script::MainThreadTask*>(object); }

}  // namespace

AttachedTasks::~AttachedTasks() {
  while (!attached_.empty()) {
    script::Dispatch* object = *attached_.begin();
    // Out of the set before Release, so the set never holds an object that Release has just
    // destroyed.
    attached_.erase(attached_.begin());
    object->Release();
  }
}

bool AttachedTasks::Handle(platform::WindowHandle owner, std::uint32_t message, platform::LPARAM lParam) {
  auto* object = reinterpret_cast<script::Dispatch*>(lParam);
  switch (message) {
    case platform::WM__MAINTHREAD_ATTACH:
      Attach(owner, object);
      return true;
    case platform::WM__MAINTHREAD_CALL:
      // The sender keeps the object alive by having attached it first.
      if (script::MainThreadTask* task = object ? AsTask(object) : nullptr) task->Tick();
      return true;
    case platform::WM__MAINTHREAD_DETACH:
      Detach(owner, object);
      return true;
    default:
      return false;
  }
}

void AttachedTasks::StopAll() {
  for (script::Dispatch* object : attached_)
    if (script::MainThreadTask* task = AsTask(object)) task->Stop();
}

void AttachedTasks::Attach(platform::WindowHandle owner, script::Dispatch* object) {
  platform::DebugLog("WM__MAINTHREAD_ATTACH lParam=%X\r\n", PointerBits(object));
  if (!object) return;
  // A second attach would add no entry to the set but would take a second reference that one
  // detach never drops, so it is refused.
  if (attached_.contains(object)) {
    platform::Dialogs().MessageBox(owner, "TICK ALREADY ATTACHED", "", platform::MB_OK);
    return;
  }
  attached_.insert(object);
  object->AddRef();
}

void AttachedTasks::Detach(platform::WindowHandle owner, script::Dispatch* object) {
  platform::DebugLog("WM__MAINTHREAD_DETACH lParam=%X\r\n", PointerBits(object));
  const auto it = attached_.find(object);
  if (it == attached_.end()) {
    platform::Dialogs().MessageBox(owner, "DETACH UNKNOWN", "", platform::MB_OK);
    return;
  }
  // Drop the reference first (it may destroy the object), then forget it.
  object->Release();
  attached_.erase(it);
}

}  // namespace balvek::app
