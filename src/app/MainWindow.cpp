/*
 * Routes the main window's messages. Attached tasks see each message first. Numeric commands then
 * become navigations, a close or the record-folder check. Named commands from the web view bring
 * the page's address, title, status texts and game notices to the MainWindowView. Every navigation
 * is a WM_SETTEXT to the web view window given by SetWebView. Game notices must pass GamePage,
 * which checks both the address box and the shown document against the game-page prefix before any
 * balloon or record placeholder.
 */
#include "app/MainWindow.h"

#include "analysis/RecordFiles.h"
#include "analysis/RecordName.h"
#include "platform/DebugLog.h"
#include "platform/Dialogs.h"
#include "platform/Messages.h"
#include "platform/RecordFolderCheck.h"
#include "platform/ServiceHost.h"
#include "platform/Settings.h"
#include "platform/Text.h"
#include "webview/ExternalObject.h"

namespace balvek::app {

namespace {

constexpr const char* kNoticeTitle = "BALVEK";
constexpr const char* kNotHere = "このURLからは利用できません";
constexpr const char* kGameStarted = "対局開始";
// The trailing CRLF puts the record id on its own line of the balloon.
constexpr const char* kGameRecorded = "牌譜情報を記録しました\r\n";
// The sizes of a balloon's text, of a title (balloon or window), and of the
// address read for a notice.
constexpr std::size_t kNoticeBytes = 255, kTitleBytes = 63, kAddressBytes = 255;

// Keeps the low bits of the pointer for the log's %X; it is used only in log lines.
unsigned PointerBits(const void* p) { return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(p)); }

}  // namespace

MainWindow::MainWindow(MainWindowView& view) : view_(view), window_(*this) {}

platform::LRESULT MainWindow::HandleMessage(platform::WindowHandle window, std::uint32_t message,
                                            platform::WPARAM wParam, platform::LPARAM lParam) {
  // A message the attached tasks take is answered 0 and never reaches the switch.
  if (attached_.Handle(window, message, lParam)) return 0;
  switch (message) {
    case platform::WM_COMMAND:
      // Only the low 16 bits select the command: a wParam of 0x10FA6 gives 0x0FA6, which is 4006,
      // ID_BACK.
      Command(static_cast<std::uint16_t>(wParam & 0xFFFF));
      return 0;
    case platform::WM_CLOSE:
      view_.Close();
      return 0;
    case platform::WM__NAMED_COMMAND:
      // A null name is answered 0 without any lookup.
      return lParam ? NamedCommand(reinterpret_cast<const char*>(lParam), wParam) : 0;
    default:
      return 0;
  }
}

void MainWindow::Command(std::uint16_t id) {
  switch (id) {
    case ID_OK:
      // The typed text is cut to the settings limit before it is navigated to.
      Navigate(platform::CutUtf8(view_.Address(), platform::kSettingMaxBytes));
      break;
    case ID_CANCEL:
    case ID_CLOSE:
      // Posted rather than sent, so WM_CLOSE is handled after this command returns.
      platform::PostMessage(handle(), platform::WM_CLOSE, 0, 0);
      break;
    case ID_BACK:
      Navigate("about:gobackward");
      break;
    case ID_NEXT:
      Navigate("about:goforward");
      break;
    case ID_HOME:
      Navigate(platform::ScriptHome());
      break;
    case ID_GAME:
      Navigate(platform::GameHome());
      break;
    case ID_REFRESH:
      Navigate("about:refresh");
      break;
    case ID_CONFIG:
      platform::Dialogs().MessageBox(handle(), "未作成", "", platform::MB_OK);
      break;
    case ID_CHECK_LOG_FOLDER:
      platform::CheckRecordFolder(handle());
      break;
    default:
      break;
  }
}

void MainWindow::Navigate(const std::string& text) {
  platform::SendMessage(webView_, platform::WM_SETTEXT, 0, reinterpret_cast<platform::LPARAM>(text.c_str()));
}

platform::LRESULT MainWindow::NamedCommand(std::string_view command, platform::WPARAM argument) {
  // The one WPARAM is read as UTF-8 text, an output slot or UTF-16 text, depending on the command.
  const auto* text = reinterpret_cast<const char*>(argument);
  if (command == "GETEXTERNAL") {
    auto* slot = reinterpret_cast<script::Dispatch**>(argument);
    // The new object's reference goes to the caller's slot; a null slot gets nothing.
    if (slot) *slot = webview::IDispatchBrowserExternalImpl::Create(webView_).Detach();
  } else if (command == "STATUS") {
    view_.ShowStatus(text ? text : "");
  } else if (command == "STARTGAME") {
    StartGame(reinterpret_cast<const char16_t*>(argument));
  } else if (command == "TRAYPOPUP") {
    TrayPopup(reinterpret_cast<const char16_t*>(argument));
  } else if (command == "DISPID_NAVIGATECOMPLETE") {
    platform::DebugLog("DISPID_NAVIGATECOMPLETE %s\r\n", text ? text : "");
    // A completed navigation shows its address and clears the left status text.
    view_.SetAddress(text ? text : "");
    view_.ShowStatus("");
  } else if (command == "DISPID_TITLECHANGE") {
    view_.SetTitle(platform::CutUtf8(text ? text : "", kTitleBytes));
  } else if (command == "DISPID_STATUSTEXTCHANGE") {
    view_.ShowPageStatus(text ? text : "");
  }
  // "DISPID_BEFORENAVIGATE" is answered 0: the client never cancels a navigation.
  return 0;
}

std::optional<std::string> MainWindow::GamePage(const char* command) {
  const std::string address = platform::CutUtf8(view_.Address(), kAddressBytes);
  platform::DebugLog("%s URL=%s\r\n", command, address.c_str());
  const std::string prefix = platform::GamePageAddress();
  // A plain prefix match: any address that begins with the game page address passes.
  if (!address.starts_with(prefix)) {
    Notice(kNotHere);
    return std::nullopt;
  }
  const std::string document = view_.DocumentAddress();
  if (!document.starts_with(prefix)) {
    platform::DebugLog("%s REFUSED page=%s\r\n", command, platform::CutUtf8(document, kAddressBytes).c_str());
    return std::nullopt;
  }
  return address;
}

void MainWindow::Notice(std::string_view text) {
  // Both parts are cut here, so every view receives them already sized.
  view_.ShowBalloon(platform::CutUtf8(text, kNoticeBytes), platform::CutUtf8(kNoticeTitle, kTitleBytes));
}

void MainWindow::StartGame(const char16_t* text) {
  const std::optional<std::string> address = GamePage("STARTGAME");
  if (!address) return;
  platform::DebugLog("STARTGAME url=%s wParam=%X\r\n", address->c_str(), PointerBits(text));
  // A STARTGAME without a name only announces the game; nothing is recorded.
  if (!text) {
    Notice(kGameStarted);
    return;
  }
  // Only a name the record walk takes becomes a file; nothing was recorded,
  // so nothing is announced.
  if (!analysis::IsRecordName(text)) {
    platform::DebugLog("STARTGAME REFUSED name\r\n");
    return;
  }
  // Converted only after the name check, so only accepted names reach the record files.
  const std::string id = platform::Utf16ToUtf8(text);
  // The next analysis run finds the placeholder and downloads the record.
  analysis::CreateRecordPlaceholder(id);
  Notice(kGameRecorded + id);
}

void MainWindow::TrayPopup(const char16_t* text) {
  const std::optional<std::string> address = GamePage("TRAYPOPUP");
  if (!address) return;
  platform::DebugLog("TRAYPOPUP url=%s wParam=%X\r\n", address->c_str(), PointerBits(text));
  // A request without text has nothing to show.
  if (text) Notice(platform::Utf16ToUtf8(text));
}

}  // namespace balvek::app
