/*
 * Runs the main window's view on a text stream, and a web view window with no display. Status and
 * balloon texts become lines on the stream. The web view gives out the page's global object on
 * "GETSCRIPT". Whenever the page asks for its external object, it fetches one from its parent
 * window with "GETEXTERNAL".
 */
#include "app/HeadlessWindows.h"

#include <ostream>
#include <string_view>

#include "platform/Messages.h"

namespace balvek::app {

// Quiet hides progress, not the texts of failed steps and skipped records.
void ConsoleMainWindowView::ShowStatus(std::string_view text) {
  if (!quiet_ || text.starts_with("ERROR(")) err_ << text << '\n';
}

// "[BALVEK] first line", further lines as they are.
void ConsoleMainWindowView::ShowBalloon(std::string_view text, std::string_view title) {
  err_ << '[' << title << "] ";
  // Each "\r\n" splits the text: for "a\r\nb" the loop writes "a", drops the first three bytes,
  // and the tail "b" is written after the loop.
  for (std::size_t at; (at = text.find("\r\n")) != std::string_view::npos; text.remove_prefix(at + 2))
    err_ << text.substr(0, at) << '\n';
  err_ << text << '\n';
}

HeadlessWebView::HeadlessWebView(platform::WindowHandle mainWindow, webview::ScriptContext& page)
    : HeadlessWebView(mainWindow) {
  SetPage(page);
}

HeadlessWebView::HeadlessWebView(platform::WindowHandle mainWindow) : window_(*this, mainWindow) {}

void HeadlessWebView::SetPage(webview::ScriptContext& page) {
  page_ = &page;
  // The lambda captures this, so each later request from the page for its external object comes
  // back to this window.
  page.SetExternalProvider([this] { return RequestExternal(); });
}

platform::LRESULT HeadlessWebView::HandleMessage(platform::WindowHandle, std::uint32_t message, platform::WPARAM,
                                                 platform::LPARAM lParam) {
  // Only "GETSCRIPT" with a page set returns a value; Detach passes the reference to the sender
  // through the return value.
  if (page_ && message == platform::WM__NAMED_COMMAND && lParam &&
      std::string_view(reinterpret_cast<const char*>(lParam)) == "GETSCRIPT")
    return reinterpret_cast<platform::LRESULT>(page_->GlobalObject().Detach());
  return 0;
}

script::Ref<script::Dispatch> HeadlessWebView::RequestExternal() {
  script::Dispatch* external = nullptr;
  // The parent writes the object into `external` through the WPARAM slot; if nothing answers, it
  // stays null.
  platform::SendMessage(platform::GetParent(handle()), platform::WM__NAMED_COMMAND,
                        reinterpret_cast<platform::WPARAM>(&external),
                        reinterpret_cast<platform::LPARAM>("GETEXTERNAL"));
  return script::Ref<script::Dispatch>::Adopt(external);
}

}  // namespace balvek::app
