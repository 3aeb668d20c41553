#include "app/PageZoom.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace balvek::app {
namespace {

// The levels of the desktop's browsers, in percent.
constexpr std::array kLevels{30, 50, 67, 80, 90, 100, 110, 120, 133, 150, 170, 200, 240, 300};
constexpr const char* kSection = "ZOOM";

int PercentOf(double level) { return static_cast<int>(std::lround(level * 100)); }

}  // namespace

double NextZoomLevel(double level, int steps) {
  if (steps == 0) return level;
  // From wherever the level is now, the next level in the direction asked.
  const int percent = PercentOf(level);
  const std::ptrdiff_t index =
      steps > 0 ? std::upper_bound(kLevels.begin(), kLevels.end(), percent) - kLevels.begin() + steps - 1
                : std::lower_bound(kLevels.begin(), kLevels.end(), percent) - kLevels.begin() + steps;
  return kLevels[std::clamp<std::ptrdiff_t>(index, 0, kLevels.size() - 1)] / 100.0;
}

std::string HostOf(const char* address) {
  if (!address) return {};
  GUri* uri = g_uri_parse(address, G_URI_FLAGS_NONE, nullptr);
  if (!uri) return {};
  // Host names are the same in any case.
  gchar* host = g_uri_get_host(uri) ? g_ascii_strdown(g_uri_get_host(uri), -1) : nullptr;
  std::string result = host ? host : "";
  g_free(host);
  g_uri_unref(uri);
  return result;
}

double ZoomLevels::LevelOf(std::string_view host) const {
  if (host.empty()) return 1.0;
  const std::string value = file_.Get(kSection, host, "");
  int percent = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), percent);
  if (error != std::errc() || end != value.data() + value.size() || percent < kLevels.front() ||
      percent > kLevels.back())
    return 1.0;
  return percent / 100.0;
}

void ZoomLevels::Keep(std::string_view host, double level) const {
  if (host.empty()) return;
  const int percent = PercentOf(level);
  if (percent == 100)
    file_.Write(kSection, host, std::nullopt);
  else
    file_.Write(kSection, host, std::to_string(percent));
}

PageZoom::PageZoom(WebKitWebView* view, ZoomLevels levels) : view_(view), levels_(std::move(levels)) {
  g_signal_connect(view_, "load-changed", G_CALLBACK(OnLoadChanged), this);
  g_signal_connect(view_, "scroll-event", G_CALLBACK(OnScroll), this);
}

PageZoom::~PageZoom() { g_signal_handlers_disconnect_by_data(view_, this); }

void PageZoom::Step(int steps) { Set(NextZoomLevel(webkit_web_view_get_zoom_level(view_), steps)); }

void PageZoom::Reset() { Set(1.0); }

void PageZoom::Set(double level) {
  webkit_web_view_set_zoom_level(view_, level);
  levels_.Keep(HostOf(webkit_web_view_get_uri(view_)), level);
}

// Each page opens at its host's level. A page of another host may come in a
// web process of its own, which WebKit makes with the level of the page
// before, and which a level set at the commit does not always reach (seen
// now and then under load): the level is sent again once that page has
// loaded, through another value, since WebKit drops a level equal to the
// one it holds.
void PageZoom::OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, PageZoom* self) {
  if (event != WEBKIT_LOAD_COMMITTED && event != WEBKIT_LOAD_FINISHED) return;
  const std::string host = HostOf(webkit_web_view_get_uri(view));
  const double level = self->levels_.LevelOf(host);
  if (event == WEBKIT_LOAD_COMMITTED) {
    self->newHost_ = host != self->host_;
    self->host_ = host;
    if (webkit_web_view_get_zoom_level(view) != level) webkit_web_view_set_zoom_level(view, level);
  } else if (self->newHost_) {
    self->newHost_ = false;
    webkit_web_view_set_zoom_level(view, level + 0.01);
    webkit_web_view_set_zoom_level(view, level);
  }
}

// Ctrl+wheel zooms and never scrolls; the page gets every other wheel.
gboolean PageZoom::OnScroll(GtkWidget*, GdkEventScroll* event, PageZoom* self) {
  if ((event->state & (GDK_CONTROL_MASK | GDK_SHIFT_MASK | GDK_MOD1_MASK)) != GDK_CONTROL_MASK) return FALSE;
  int steps = 0;
  if (event->direction == GDK_SCROLL_UP) {
    steps = 1;
  } else if (event->direction == GDK_SCROLL_DOWN) {
    steps = -1;
  } else if (event->direction == GDK_SCROLL_SMOOTH) {
    self->smoothScroll_ -= event->delta_y;
    steps = static_cast<int>(self->smoothScroll_);
    self->smoothScroll_ -= steps;
  }
  if (steps) self->Step(steps);
  return TRUE;
}

}  // namespace balvek::app
