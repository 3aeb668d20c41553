#pragma once
// Names of the WebKit user messages between the UI process and the web
// process, one per named command that crosses the boundary. Both sides
// include this header and nothing else of each other.
namespace balvek::webview::page_messages {

// Web process -> UI. Parameter "s": the status text (UTF-8).
inline constexpr char kStatus[] = "STATUS";
// Web process -> UI. Parameter "maq": the page's UTF-16 text, or nothing.
inline constexpr char kStartGame[] = "STARTGAME";
inline constexpr char kTrayPopup[] = "TRAYPOPUP";
// Web process -> UI, with a reply: the reply carries, as its only file
// descriptor, the web process's end of the socket pair on which it asks
// its synchronous questions (message boxes, the save dialog).
inline constexpr char kDialogs[] = "DIALOGS";

// Keys of the extension's initialization data (a{sv}).
inline constexpr char kDataFolderKey[] = "data-folder";    // s
inline constexpr char kServiceHostKey[] = "service-host";  // s
inline constexpr char kLogPortKey[] = "log-port";          // i: the diagnostic channel's

}  // namespace balvek::webview::page_messages
