#pragma once
// The objects a window holds for the length of their runs: the handling of
// WM__MAINTHREAD_ATTACH, WM__MAINTHREAD_CALL and WM__MAINTHREAD_DETACH that
// every main window shares (the client's, the web process's, the runner's).
#include <cstdint>
#include <set>

#include "platform/Window.h"
#include "script/Dispatch.h"

namespace balvek::app {

class AttachedTasks {
 public:
  AttachedTasks() = default;
  // Drops the references of objects still attached, lowest address first.
  ~AttachedTasks();
  AttachedTasks(const AttachedTasks&) = delete;
  AttachedTasks& operator=(const AttachedTasks&) = delete;

  // Handles the three messages for the window `owner` (the owner of the
  // error boxes); false for any other message.
  bool Handle(platform::WindowHandle owner, std::uint32_t message, platform::LPARAM lParam);

  bool empty() const { return attached_.empty(); }

  // The page that started the attached work is gone: each task ends its
  // run, and its worker's detach drops the reference as usual.
  void StopAll();

 private:
  void Attach(platform::WindowHandle owner, script::Dispatch* object);
  void Detach(platform::WindowHandle owner, script::Dispatch* object);

  std::set<script::Dispatch*> attached_;  // each holds one reference
};

}  // namespace balvek::app
