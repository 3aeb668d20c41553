#pragma once
// The client's own pages, served to the web view under an address scheme of
// the client's: balvek://app/<page>/<file> from the page folder installed
// with the client, and balvek://app/javascript/chart.js/<file> from the
// system's Chart.js package. Nothing else of the file system is reachable.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

typedef struct _WebKitWebContext WebKitWebContext;

namespace balvek::webview {

inline constexpr char kAppScheme[] = "balvek";
// The player's statistics over their own records.
inline constexpr char kStatsPageAddress[] = "balvek://app/stats/index.html";
// The player's games, each opened in the replay viewer with its review.
inline constexpr char kGamesPageAddress[] = "balvek://app/games/index.html";
// The hand calculator: shanten, acceptance, waits and what a hand pays.
inline constexpr char kHandPageAddress[] = "balvek://app/hand/index.html";

struct AppPageRoots {
  std::filesystem::path pages;    // one folder per page
  std::filesystem::path chartJs;  // the Chart.js package
};

// The roots of a program installed as PREFIX/bin/NAME (the build tree has
// the same layout): PREFIX/share/balvek/pages, and the system's Chart.js.
AppPageRoots AppPageRootsFor(const std::string& programPath);

// The file an address path ("/stats/index.html") names, or nothing when it
// names no file inside the roots: no "." or ".." segments, no escapes, no
// link that leads out, no folders.
std::optional<std::filesystem::path> ResolveAppPage(const AppPageRoots& roots, std::string_view path);

// Serves the scheme on `context` from `roots`; pages of other schemes can
// neither show nor open its addresses.
void RegisterAppPages(WebKitWebContext* context, const AppPageRoots& roots);

}  // namespace balvek::webview
