#pragma once
// The keys a desktop browser answers itself, before the page sees them:
// reload, history, the address box, find, zoom, print and full screen. Any
// other key goes to the widget with the focus (the page, as a rule).
#include <gdk/gdk.h>

namespace balvek::app {

enum class BrowserKey {
  kNone,                // not a browser key
  kReload,              // F5, Ctrl+R
  kReloadBypassCache,   // Ctrl+F5, Ctrl+Shift+R
  kBack,                // Alt+Left
  kForward,             // Alt+Right
  kFocusAddress,        // Ctrl+L, Alt+D, F6
  kEscape,              // Escape: taken only when there is something to stop or close
  kFind,                // Ctrl+F
  kFindNext,            // F3
  kFindPrevious,        // Shift+F3
  kZoomIn,              // Ctrl+plus (also Ctrl+= and the keypad's +)
  kZoomOut,             // Ctrl+minus
  kZoomReset,           // Ctrl+0
  kPrint,               // Ctrl+P
  kFullScreen,          // F11
};

// The browser key of a key press; `state` is the event's modifier state
// (locks and mouse buttons do not count).
BrowserKey BrowserKeyOf(guint keyval, guint state);

}  // namespace balvek::app
