#pragma once
// The main window's commands (WM_COMMAND, the number in the low 16 bits of
// wParam) and its children's ids.
#include <cstdint>

namespace balvek::app {

inline constexpr std::uint16_t ID_OK = 1;      // navigate to the address box's text
inline constexpr std::uint16_t ID_CANCEL = 2;  // close the main window
inline constexpr std::uint16_t SC_CLOSE_COMMAND = 0xE141;

inline constexpr std::uint16_t ID_TOOLBAR = 4001;
inline constexpr std::uint16_t ID_STATUSBAR = 4002;
inline constexpr std::uint16_t ID_SEPARATOR = 4003;
inline constexpr std::uint16_t ID_WEBVIEW = 4004;
inline constexpr std::uint16_t ID_ADDRESS = 4005;
inline constexpr std::uint16_t ID_BACK = 4006;
inline constexpr std::uint16_t ID_NEXT = 4007;
inline constexpr std::uint16_t ID_HOME = 4008;
inline constexpr std::uint16_t ID_GAME = 4009;
inline constexpr std::uint16_t ID_REFRESH = 4010;
inline constexpr std::uint16_t ID_CONFIG = 4011;
inline constexpr std::uint16_t ID_CHECK_LOG_FOLDER = 4012;

}  // namespace balvek::app
