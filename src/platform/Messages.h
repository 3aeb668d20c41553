#pragma once
// The window messages the client uses: a few of the system's own, kept at
// their usual numbers, and the client's private ones.
#include <cstdint>

namespace balvek::platform {

// lParam: the new text, a narrow zero-terminated text (the web view's
// navigation entry).
inline constexpr std::uint32_t WM_SETTEXT = 0x000C;
inline constexpr std::uint32_t WM_CLOSE = 0x0010;
// wParam: the command number in its low 16 bits; the rest is ignored.
inline constexpr std::uint32_t WM_COMMAND = 0x0111;

inline constexpr std::uint32_t WM_APP = 0x8000;
// wParam: the command's argument; lParam: the command name, a narrow
// zero-terminated text.
inline constexpr std::uint32_t WM__NAMED_COMMAND = WM_APP + 0x204;
// lParam: the object (the analyzer) to hold, call or drop.
inline constexpr std::uint32_t WM__MAINTHREAD_ATTACH = WM_APP + 0x20B;
inline constexpr std::uint32_t WM__MAINTHREAD_CALL = WM_APP + 0x20C;
inline constexpr std::uint32_t WM__MAINTHREAD_DETACH = WM_APP + 0x20D;
inline constexpr std::uint32_t WM__NOTIFYICON = WM_APP + 0x301;

}  // namespace balvek::platform
