/*
 * Maps a key press to the browser action it stands for, or kNone. The modifiers are cut to Ctrl,
 * Shift, Alt and Super, and each key wants an exact set of them, so Ctrl+Alt+R gives kNone. Keys
 * the first switch does not take get one more chance as zoom keys held with Ctrl or Ctrl+Shift.
 */
#include "app/BrowserKeys.h"

namespace balvek::app {

BrowserKey BrowserKeyOf(guint keyval, guint state) {
  // Lock keys and mouse buttons are masked out here, so F5 with Caps Lock or Num Lock on still
  // counts as plain.
  const guint modifiers = state & (GDK_CONTROL_MASK | GDK_SHIFT_MASK | GDK_MOD1_MASK | GDK_SUPER_MASK);
  const bool ctrl = modifiers == GDK_CONTROL_MASK;
  const bool ctrlShift = modifiers == (GDK_CONTROL_MASK | GDK_SHIFT_MASK);
  const bool alt = modifiers == GDK_MOD1_MASK;
  const bool shift = modifiers == GDK_SHIFT_MASK;
  const bool plain = modifiers == 0;
  // Ctrl+Shift+R arrives as GDK_KEY_R; lowered to GDK_KEY_r, it reaches the ctrlShift case.
  const guint key = gdk_keyval_to_lower(keyval);
  switch (key) {
    case GDK_KEY_F5:
      return plain ? BrowserKey::kReload : ctrl ? BrowserKey::kReloadBypassCache : BrowserKey::kNone;
    case GDK_KEY_r:
      return ctrl ? BrowserKey::kReload : ctrlShift ? BrowserKey::kReloadBypassCache : BrowserKey::kNone;
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left:
      return alt ? BrowserKey::kBack : BrowserKey::kNone;
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right:
      return alt ? BrowserKey::kForward : BrowserKey::kNone;
    case GDK_KEY_l:
      return ctrl ? BrowserKey::kFocusAddress : BrowserKey::kNone;
    case GDK_KEY_d:
      return alt ? BrowserKey::kFocusAddress : BrowserKey::kNone;
    case GDK_KEY_F6:
      return plain ? BrowserKey::kFocusAddress : BrowserKey::kNone;
    case GDK_KEY_Escape:
      return plain ? BrowserKey::kEscape : BrowserKey::kNone;
    case GDK_KEY_f:
      return ctrl ? BrowserKey::kFind : BrowserKey::kNone;
    case GDK_KEY_F3:
      // Shift+F3 is the only shifted find key; Ctrl+F3 gives kNone.
      return plain ? BrowserKey::kFindNext : shift ? BrowserKey::kFindPrevious : BrowserKey::kNone;
    case GDK_KEY_p:
      return ctrl ? BrowserKey::kPrint : BrowserKey::kNone;
    case GDK_KEY_F11:
      return plain ? BrowserKey::kFullScreen : BrowserKey::kNone;
    default:
      break;
  }
  // The zoom keys: on most layouts plus needs Shift, so Shift does not count.
  if (modifiers != GDK_CONTROL_MASK && modifiers != (GDK_CONTROL_MASK | GDK_SHIFT_MASK)) return BrowserKey::kNone;
  switch (key) {
    case GDK_KEY_plus:
    case GDK_KEY_equal:
    case GDK_KEY_KP_Add:
      return BrowserKey::kZoomIn;
    case GDK_KEY_minus:
    case GDK_KEY_underscore:
    case GDK_KEY_KP_Subtract:
      return BrowserKey::kZoomOut;
    case GDK_KEY_0:
    case GDK_KEY_KP_0:
    case GDK_KEY_KP_Insert:
      // Ctrl+Shift+0 passes the filter above, but reset needs Ctrl alone, so it gives kNone.
      return ctrl ? BrowserKey::kZoomReset : BrowserKey::kNone;
    default:
      return BrowserKey::kNone;
  }
}

}  // namespace balvek::app
