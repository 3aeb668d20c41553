// Linked into every program of a -DBALVEK_SANITIZE=thread build: the
// ThreadSanitizer suppressions, so that no environment is needed to run the
// tests. Each entry says why it is no race.
extern "C" const char* __tsan_default_suppressions() {
  // GLib's own memory: a main-loop source is allocated by the posting
  // thread and freed by GLib on the main thread after dispatch. GLib
  // (uninstrumented) orders the two with its GMutex, a bare futex on Linux
  // that ThreadSanitizer cannot see, so the malloc and free that GLib itself
  // calls look unordered. Only calls made from inside libglib are ignored;
  // our code's accesses on both threads are still checked (the posting
  // itself is ordered by an atomic in platform/Window.cpp).
  //
  // JavaScriptCore's own memory, for the same reason: its JIT, collector and
  // allocator threads share memory under WTF's locks (ParkingLot, atomics in
  // uninstrumented code), so the malloc, memcpy and mutex calls it makes
  // look unordered. Every report seen in the end-to-end runs came from
  // these calls inside the library, none from our code.
  return "called_from_lib:libglib-2.0.so.0\n"
         "called_from_lib:libjavascriptcoregtk-4.1.so.0\n";
}
