/*
 * Checks BrowserKeyOf, which turns a GDK key value and modifier state into a browser shortcut, or
 * kNone when the key should go to the page. Each table row is one key value and state pair with
 * the shortcut it must give. A shortcut matches only with its exact set of Control, Shift and Alt.
 * The lock, GDK_MOD2_MASK and mouse button bits in the state are ignored, and any other modifier
 * combination on the same keys gives kNone.
 */
#include "app/BrowserKeys.h"

#include <gtest/gtest.h>

namespace balvek::app {
namespace {

// In GDK 3, Alt is reported as GDK_MOD1_MASK.
constexpr guint kCtrl = GDK_CONTROL_MASK, kShift = GDK_SHIFT_MASK, kAlt = GDK_MOD1_MASK;

TEST(BrowserKeysTest, EachShortcutWithItsModifiersAndNoOther) {
  struct Case {
    guint keyval;
    guint state;
    BrowserKey key;
  };
  // With Shift held, GDK reports the shifted key value, so Ctrl+Shift+R uses GDK_KEY_R.
  // Ctrl+Shift+0 gives kNone because zoom reset wants Control alone.
  const Case cases[] = {
      {GDK_KEY_F5, 0, BrowserKey::kReload},
      {GDK_KEY_r, kCtrl, BrowserKey::kReload},
      {GDK_KEY_F5, kCtrl, BrowserKey::kReloadBypassCache},
      {GDK_KEY_R, kCtrl | kShift, BrowserKey::kReloadBypassCache},
      {GDK_KEY_Left, kAlt, BrowserKey::kBack},
      {GDK_KEY_Right, kAlt, BrowserKey::kForward},
      {GDK_KEY_l, kCtrl, BrowserKey::kFocusAddress},
      {GDK_KEY_d, kAlt, BrowserKey::kFocusAddress},
      {GDK_KEY_F6, 0, BrowserKey::kFocusAddress},
      {GDK_KEY_Escape, 0, BrowserKey::kEscape},
      {GDK_KEY_f, kCtrl, BrowserKey::kFind},
      {GDK_KEY_F3, 0, BrowserKey::kFindNext},
      {GDK_KEY_F3, kShift, BrowserKey::kFindPrevious},
      // Plus takes Shift on most layouts; the keypad's does not.
      {GDK_KEY_plus, kCtrl | kShift, BrowserKey::kZoomIn},
      {GDK_KEY_equal, kCtrl, BrowserKey::kZoomIn},
      {GDK_KEY_KP_Add, kCtrl, BrowserKey::kZoomIn},
      {GDK_KEY_minus, kCtrl, BrowserKey::kZoomOut},
      {GDK_KEY_0, kCtrl, BrowserKey::kZoomReset},
      {GDK_KEY_p, kCtrl, BrowserKey::kPrint},
      {GDK_KEY_F11, 0, BrowserKey::kFullScreen},
      // Locks and mouse buttons held do not count.
      {GDK_KEY_F5, GDK_LOCK_MASK | GDK_MOD2_MASK | GDK_BUTTON1_MASK, BrowserKey::kReload},
      // The page's keys: the same keys with other modifiers, or none.
      {GDK_KEY_r, 0, BrowserKey::kNone},
      {GDK_KEY_r, kCtrl | kAlt, BrowserKey::kNone},
      {GDK_KEY_Left, 0, BrowserKey::kNone},
      {GDK_KEY_Left, kCtrl, BrowserKey::kNone},
      {GDK_KEY_Escape, kShift, BrowserKey::kNone},
      {GDK_KEY_F11, kAlt, BrowserKey::kNone},
      {GDK_KEY_0, 0, BrowserKey::kNone},
      {GDK_KEY_0, kCtrl | kShift, BrowserKey::kNone},
      {GDK_KEY_f, 0, BrowserKey::kNone},
      {GDK_KEY_space, kCtrl, BrowserKey::kNone},
  };
  // The failure message names the key through gdk_keyval_name and prints the raw state number.
  for (const Case& c : cases)
    EXPECT_EQ(BrowserKeyOf(c.keyval, c.state), c.key) << gdk_keyval_name(c.keyval) << " state " << c.state;
}

}  // namespace
}  // namespace balvek::app
