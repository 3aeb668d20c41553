#pragma once
// The toolbar at the top-left of the main window: BACK, NEXT and REFRESH,
// then the GAME (game client only) and HOME drop-down buttons. A click sends
// the button's command to the main window; the arrow part of GAME and HOME
// opens a menu that stores the address box's text as that button's home or
// opens the standard page (HOME's also the client's statistics page).
#include <gtk/gtk.h>

#include <cstdint>
#include <functional>
#include <string>

#include "platform/WindowHandle.h"

namespace balvek::app {

// What the toolbar needs of the main window.
struct ToolbarHost {
  // Receives WM_COMMAND with the button's command.
  platform::WindowHandle owner = platform::kNoWindow;
  // Receives WM_SETTEXT with the standard page's address.
  platform::WindowHandle webView = platform::kNoWindow;
  // The address box's text.
  std::function<std::string()> address;
};

// The drop-down menu's items; HOME's menu also opens the statistics page,
// the game list and the hand calculator.
inline constexpr std::uint16_t ID_USE_AS_HOME = 100;
inline constexpr std::uint16_t ID_OPEN_STANDARD_PAGE = 101;
inline constexpr std::uint16_t ID_OPEN_STATS_PAGE = 102;
inline constexpr std::uint16_t ID_OPEN_GAMES_PAGE = 103;
inline constexpr std::uint16_t ID_OPEN_HAND_PAGE = 104;

// Builds the toolbar of this start: the game client's (BACK NEXT REFRESH |
// GAME | HOME |) or the analyzer-only one (BACK NEXT REFRESH | HOME |).
// Gives a floating widget, 22 pixels high; `host` lives as long as it does.
GtkWidget* CreateToolbar(bool gameClientMode, ToolbarHost host);

// A choice in the drop-down menu of GAME (ID_GAME) or HOME (ID_HOME).
void ChooseFromHomeMenu(std::uint16_t button, std::uint16_t item, const ToolbarHost& host);

}  // namespace balvek::app
