#pragma once
// The find bar over the page: a search bar on the web view's find
// controller. It finds as the player types, Enter and F3 go to the next
// match, Shift+Enter and Shift+F3 to the one before, it shows how many
// matches the page has, and Escape closes it.
#include <webkit2/webkit2.h>

namespace balvek::app {

class FindBar {
 public:
  explicit FindBar(WebKitWebView* view);
  ~FindBar();
  FindBar(const FindBar&) = delete;
  FindBar& operator=(const FindBar&) = delete;

  GtkWidget* widget() const { return bar_; }
  bool IsOpen() const;
  // Opens the bar with its text selected, ready for a new one.
  void Open();
  void Close();
  void Next();
  void Previous();

 private:
  void Search();
  void ShowCount(const char* text);
  static void OnChanged(GtkSearchEntry*, FindBar* self);
  static gboolean OnKey(GtkWidget*, GdkEventKey* event, FindBar* self);
  static void OnCounted(WebKitFindController*, guint count, FindBar* self);
  static void OnFailed(WebKitFindController*, FindBar* self);
  static void OnMode(GObject*, GParamSpec*, FindBar* self);

  WebKitWebView* view_;
  WebKitFindController* finder_;
  GtkWidget* bar_;
  GtkEntry* entry_;
  GtkLabel* count_;
};

}  // namespace balvek::app
