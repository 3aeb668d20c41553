#pragma once
// The page's zoom, as a desktop browser has it: Ctrl+plus, Ctrl+minus,
// Ctrl+0 and Ctrl+wheel step through fixed levels, and the level of each
// host is kept across starts in a file of its own in the data folder (the
// settings file is never touched).
#include <webkit2/webkit2.h>

#include <string>
#include <string_view>

#include "platform/Settings.h"

namespace balvek::app {

// The file of the zoom levels, in the data folder (the working directory).
inline constexpr char kZoomFile[] = "./zoom.ini";

// The level after `level` one step in (`steps` > 0) or out (< 0), within
// 30% and 300%.
double NextZoomLevel(double level, int steps);

// The host of an address ("" for one without, such as about:blank).
std::string HostOf(const char* address);

// Levels by host: section ZOOM, key the host, value the percentage.
class ZoomLevels {
 public:
  explicit ZoomLevels(platform::SettingsFile file) : file_(std::move(file)) {}
  // 1.0 for a host not kept, or a value that is no level.
  double LevelOf(std::string_view host) const;
  // 1.0 forgets the host; a host of "" is never kept.
  void Keep(std::string_view host, double level) const;

 private:
  platform::SettingsFile file_;
};

class PageZoom {
 public:
  PageZoom(WebKitWebView* view, ZoomLevels levels);
  ~PageZoom();
  PageZoom(const PageZoom&) = delete;
  PageZoom& operator=(const PageZoom&) = delete;

  void Step(int steps);
  void Reset();

 private:
  void Set(double level);
  static void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, PageZoom* self);
  static gboolean OnScroll(GtkWidget* widget, GdkEventScroll* event, PageZoom* self);

  WebKitWebView* view_;
  ZoomLevels levels_;
  double smoothScroll_ = 0;  // wheel movement not yet a whole step
  std::string host_;         // of the page committed last
  bool newHost_ = false;     // its host differs from the one before
};

}  // namespace balvek::app
