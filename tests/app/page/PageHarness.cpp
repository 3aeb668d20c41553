/*
 * Implements the page test harness. XvfbDisplay starts Xvfb, reads back the display it chose
 * through a pipe, and points DISPLAY at it. PageServer answers each request from its map of pages.
 * PageHarness sets its environment before entering the data folder, then builds the web view, the
 * main window and the bridge in that order, and tears them down in reverse. Load and Run both wait
 * through WaitUntil, which drives the GLib main loop under a deadline.
 */
#include "page/PageHarness.h"

#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/DataFolder.h"
#include "fakes/DebugLogListener.h"
#include "platform/Settings.h"

namespace balvek::test {

namespace {

std::string ProgramFolder() { return std::filesystem::path(app::ProgramPath()).parent_path().string(); }

// The parent pid and the name of a process, from /proc.
bool ReadStat(int pid, int& parent, std::string& name) {
  // The name sits between the first '(' and the last ')', since a name may itself hold spaces or
  // parentheses. In "812 (Web Content) S 640 ..." the name is "Web Content" and the parent is 640,
  // read after the state letter.
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(stat, text)) return false;
  const std::size_t open = text.find('('), close = text.rfind(')');
  if (open == std::string::npos || close == std::string::npos) return false;
  name = text.substr(open + 1, close - open - 1);
  std::istringstream rest(text.substr(close + 2));
  char state;
  rest >> state >> parent;
  return true;
}

}  // namespace

XvfbDisplay::XvfbDisplay() {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) {
    error_ = "no pipe for Xvfb";
    return;
  }
  // The child gets the pipe's write end as Xvfb's -displayfd. If exec fails, _exit keeps the child
  // from running on as a copy of the test.
  pid_ = fork();
  if (pid_ == 0) {
    close(pipe_fds[0]);
    const std::string fd = std::to_string(pipe_fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp", nullptr);
    _exit(127);
  }
  // Closing the parent's copy of the write end lets read see end-of-file if Xvfb dies, instead of
  // blocking forever.
  close(pipe_fds[1]);
  std::string number;
  char c;
  // Xvfb writes the display number and a line end once it accepts clients.
  while (read(pipe_fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(pipe_fds[0]);
  if (pid_ < 0 || number.empty()) {
    error_ = "Xvfb could not start (is the xvfb package installed?)";
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    // A pid of -1 makes ok() false and stops the destructor from signalling anything.
    pid_ = -1;
    return;
  }
  setenv("DISPLAY", (":" + number).c_str(), 1);
}

XvfbDisplay::~XvfbDisplay() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

std::string RecordingMainView::Address() const {
  const gchar* uri = view_ ? webkit_web_view_get_uri(view_) : nullptr;
  return uri ? uri : "";
}

PageServer::PageServer() {
  // Paths with no page get a 404 whose body is "not here". Every reply carries Content-Length and
  // closes the connection.
  server_ = std::make_unique<testing::TestHttpServer>([this](int fd, const std::string& request) {
    std::istringstream line(request);
    std::string method, path;
    line >> method >> path;
    const auto page = pages_.find(path);
    const std::string body = page == pages_.end() ? "not here" : page->second;
    const std::string type = path.ends_with(".js") ? "text/javascript" : "text/html; charset=utf-8";
    testing::TestHttpServer::Send(fd, std::string(page == pages_.end() ? "HTTP/1.1 404 Not Found" : "HTTP/1.1 200 OK") +
                                          "\r\nContent-Type: " + type + "\r\nContent-Length: " +
                                          std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
  });
}

// XDG_DATA_HOME and the service host must be set before EnterDataFolder, so that the data folder
// lands under the temporary home and the client talks to the local server.
PageHarness::PageHarness() : records(home / "records") {
  setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  setenv("BALVEK_SERVICE_HOST", server.host().c_str(), 1);
  if (!app::EnterDataFolder(app::ProgramPath())) std::abort();
  std::filesystem::create_directories(records);
  platform::Settings().Write("LOG", "PATH", records);

  // The web processes send their diagnostic lines where this process does.
  testing::DebugLogListener::Socket();
  WebKitWebContext* context = webkit_web_context_new_ephemeral();
  webview::PrepareWebContext(context);
  view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, nullptr));
  g_object_unref(context);
  // The leading '+' turns the captureless lambda into the plain function pointer that G_CALLBACK
  // needs.
  g_signal_connect(view, "web-process-terminated",
                   G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self) {
                     ++static_cast<PageHarness*>(self)->terminations;
                   }),
                   this);
  window_ = gtk_offscreen_window_new();
  gtk_window_set_default_size(GTK_WINDOW(window_), 800, 600);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view));
  gtk_widget_show_all(window_);

  // The bridge is made last because it needs both the view and the main window's handle.
  mainWindow.emplace(mainView);
  bridge = std::make_unique<webview::PageBridge>(view, mainWindow->handle(), dialogs);
}

PageHarness::~PageHarness() {
  // The bridge goes first while the view and the main window still exist. Destroying the window
  // also destroys the view, so view is nulled and mainView's Address then gives "".
  bridge.reset();
  gtk_widget_destroy(window_);
  view = nullptr;
  mainWindow.reset();
}

bool PageHarness::WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // Wakes the loop at least every 20 ms to check again.
    GSource* wake = g_timeout_source_new(20);
    g_source_set_callback(wake, [](gpointer) { return G_SOURCE_REMOVE; }, nullptr, nullptr);
    g_source_attach(wake, nullptr);
    g_main_context_iteration(nullptr, TRUE);
    g_source_destroy(wake);
    g_source_unref(wake);
  }
  return true;
}

bool PageHarness::Load(const std::string& url) {
  bool finished = false;
  const gulong handler = g_signal_connect(view, "load-changed",
                                          G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer flag) {
                                            if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(flag) = true;
                                          }),
                                          &finished);
  webkit_web_view_load_uri(view, url.c_str());
  const bool ok = WaitUntil([&] { return finished; });
  // The handler points at a local flag, so it must be disconnected before returning, even on
  // time-out.
  g_signal_handler_disconnect(view, handler);
  return ok;
}

// The body becomes a function whose result is passed through JSON.stringify. For example, "return
// 'a'" yields "\"a\"" and "throw 1" yields "!1".
std::string PageHarness::Run(const std::string& body, std::chrono::milliseconds limit) {
  const std::string script = "(function(){ try { return JSON.stringify((function(){" + body +
                             "\n})()); } catch (e) { return '!' + e; } })()";
  struct Outcome {
    bool done = false;
    std::string text;
  };
  // The callback owns a heap copy of the shared pointer, so the Outcome outlives a Run that has
  // already returned "!time-out".
  auto outcome = std::make_shared<Outcome>();
  webkit_web_view_evaluate_javascript(
      view, script.c_str(), -1, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::shared_ptr<Outcome>> keep(static_cast<std::shared_ptr<Outcome>*>(data));
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
        Outcome& out = **keep;
        if (value) {
          gchar* text = jsc_value_to_string(value);
          out.text = text ? text : "";
          g_free(text);
          g_object_unref(value);
        } else {
          out.text = std::string("!") + (error ? error->message : "no result");
          g_clear_error(&error);
        }
        out.done = true;
      },
      new std::shared_ptr<Outcome>(outcome));
  if (!WaitUntil([&] { return outcome->done; }, limit)) return "!time-out";
  return outcome->text;
}

std::vector<int> PageHarness::WebProcesses() const {
  std::vector<int> found;
  std::map<int, int> parents;
  std::map<int, std::string> names;
  if (DIR* proc = opendir("/proc")) {
    while (dirent* entry = readdir(proc)) {
      const int pid = std::atoi(entry->d_name);
      int parent;
      std::string name;
      if (pid > 0 && ReadStat(pid, parent, name)) {
        parents[pid] = parent;
        names[pid] = name;
      }
    }
    closedir(proc);
  }
  const int self = getpid();
  for (const auto& [pid, name] : names) {
    // Linux keeps only the first 15 characters of a process name, which cuts "WebKitWebProcess"
    // short.
    if (!name.starts_with("WebKitWebProces")) continue;
    // The walk goes up through the ancestors. It stops at pid 1, or at 0 when an ancestor's stat
    // could not be read, and it keeps the process only if this program is met on the way.
    for (int up = parents[pid]; up > 1; up = parents.contains(up) ? parents[up] : 0) {
      if (up == self) {
        found.push_back(pid);
        break;
      }
    }
  }
  return found;
}

void MakeRecords(const std::string& folder, int games, int seed) {
  // The folder is put inside single quotes for the shell. Any failure of the generator aborts the
  // test program.
  const std::string command = ProgramFolder() + "/balvek-recgen '" + folder + "' --games " + std::to_string(games) +
                              " --seed " + std::to_string(seed) + " > /dev/null";
  if (std::system(command.c_str()) != 0) std::abort();
}

}  // namespace balvek::test
