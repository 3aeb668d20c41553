#include "app/ScriptRunner.h"

#include <glib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>

#include "analysis/LogAnaCache.h"
#include "analysis/LogAnaThread.h"
#include "app/DataFolder.h"
#include "app/HeadlessWindows.h"
#include "app/MainWindow.h"
#include "platform/Folders.h"
#include "platform/Languages.h"
#include "platform/Settings.h"
#include "platform/Signals.h"
#include "platform/Text.h"
#include "platform/Window.h"
#include "script/ArgumentBlock.h"
#include "script/Invoke.h"
#include "webview/ScriptContext.h"

namespace balvek::app {

namespace {

using script::HRESULT;
using script::Variant;

// The status by which exit() unwinds the script that called it.
constexpr HRESULT kExitRequested = script::MakeStatus(0x80004004);  // E_ABORT

class Runner {
 public:
  Runner(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}

  int Run(const ScriptRunOptions& options, const std::string& source, const std::string& path);
  // The SIGINT or SIGTERM that ended the run, or 0.
  int signal() const { return signal_; }
  // The script gave exit() a status: the run's status is that one.
  bool ownStatus() const { return ownStatus_; }

 private:
  void InstallGlobals(const std::vector<std::string>& args);
  // load(path): runs another script file in this context; a relative path
  // is taken from the folder of the script being run.
  HRESULT Load(std::span<const Variant> args);
  // A page function that native code called threw: printed as a page
  // console would, while the page goes on (its caller sees the status).
  void Report(const webview::ScriptError& error);
  // An exception nothing caught: the top level or a timer ends the run.
  void Fail(const webview::ScriptError& error);
  void Exit(int code);
  HRESULT SetTimeout(std::span<const Variant> args, Variant* result);
  void Fire(int id);
  bool HasWork() const;

  struct Timer {
    guint source;
    script::Ref<script::Dispatch> function;
    std::vector<Variant> args;
  };

  std::ostream& out_;
  std::ostream& err_;
  std::optional<webview::ScriptContext> page_;
  std::filesystem::path folder_;  // of the script being run
  MainWindow* mainWindow_ = nullptr;
  std::map<int, Timer> timers_;
  int nextTimer_ = 1;
  std::optional<int> exitCode_;
  bool ownStatus_ = false;
  int signal_ = 0;
};

int Runner::Run(const ScriptRunOptions& options, const std::string& source, const std::string& path) {
  const std::string address = options.address.empty() ? "file://" + path : options.address;
  // A signal ends the run as exit() does: the worker is stopped and joined
  // when the windows go, and what the page stored so far is saved after.
  const platform::InterruptWatch interrupts([this](int signal) {
    if (exitCode_) return;
    signal_ = signal;
    Exit(128 + signal);
  });
  ConsoleMainWindowView view(err_, options.quiet, address);
  MainWindow mainWindow(view);
  mainWindow_ = &mainWindow;
  folder_ = std::filesystem::path(path).parent_path();
  page_.emplace();
  HeadlessWebView webView(mainWindow.handle(), *page_);
  mainWindow.SetWebView(webView.handle());

  page_->SetExceptionReporter([this](const webview::ScriptError& error) { Report(error); });
  InstallGlobals(options.args);
  if (const std::optional<webview::ScriptError> error = page_->Evaluate(source, path); error && !exitCode_)
    Fail(*error);
  platform::RunMessageLoop([this] { return !exitCode_ && HasWork(); });

  for (auto& [id, timer] : timers_) g_source_remove(timer.source);
  timers_.clear();
  page_.reset();  // the page goes before the windows: held page objects let go
  mainWindow_ = nullptr;
  return exitCode_.value_or(analysis::LogAnaThread::LastRunFailed() ? 1 : 0);
}

bool Runner::HasWork() const {
  return !timers_.empty() || platform::PendingMessages() > 0 || mainWindow_->HasAttached();
}

void Runner::Report(const webview::ScriptError& error) {
  if (exitCode_) return;  // exit() unwinding, or a failure already reported
  err_ << (error.source.empty() ? std::string("?") : error.source) << ':' << error.line << ": " << error.message
       << '\n';
}

void Runner::Fail(const webview::ScriptError& error) {
  if (exitCode_) return;
  Report(error);
  Exit(1);
}

void Runner::Exit(int code) {
  exitCode_ = code;
  platform::PostQuitMessage(code);
}

void Runner::InstallGlobals(const std::vector<std::string>& args) {
  webview::ScriptContext& page = *page_;
  const script::Ref<script::Dispatch> window = page.GlobalObject();

  // print writes its values as one line to standard output, printErr to
  // standard error. A line may be a whole game's text: it is made from the
  // strings' own text in a buffer kept for the next line, so that printing
  // neither copies it again nor takes and returns large blocks of memory.
  for (auto [name, stream] : {std::pair<std::u16string_view, std::ostream*>{u"print", &out_}, {u"printErr", &err_}}) {
    page.DefineFunction(name, [stream, &page, line = std::string()](std::span<const Variant> values,
                                                                     Variant*) mutable {
      line.clear();
      for (std::size_t i = 0; i < values.size(); ++i) {
        if (i) line += ' ';
        if (values[i].Is(script::VT_BSTR))
          platform::AppendUtf16AsUtf8(line, values[i].bstr().View());
        else
          platform::AppendUtf16AsUtf8(line, page.ToText(values[i]));
      }
      line += '\n';
      stream->write(line.data(), static_cast<std::streamsize>(line.size()));
      stream->flush();
      return script::S_OK;
    });
  }
  page.DefineFunction(u"exit", [this](std::span<const Variant> values, Variant*) {
    ownStatus_ = !values.empty() && values[0].Is(script::VT_I4);
    Exit(ownStatus_ ? values[0].i4() : 0);
    return kExitRequested;
  });
  page.DefineFunction(u"load", [this](std::span<const Variant> values, Variant*) { return Load(values); });
  page.DefineFunction(u"setTimeout",
                      [this](std::span<const Variant> values, Variant* result) { return SetTimeout(values, result); });
  page.DefineFunction(u"clearTimeout", [this](std::span<const Variant> values, Variant*) {
    if (!values.empty() && values[0].Is(script::VT_I4)) {
      if (const auto it = timers_.find(values[0].i4()); it != timers_.end()) {
        g_source_remove(it->second.source);
        timers_.erase(it);
      }
    }
    return script::S_OK;
  });

  Variant array;
  if (script::Succeeded(script::InvokeByName(window.get(), u"Array", script::DISPATCH_METHOD, &array))) {
    for (std::size_t i = 0; i < args.size(); ++i) {
      script::ArgumentBlock push{Variant::String(platform::Utf8ToUtf16(args[i]))};
      script::CallByName(array.dispatch(), u"push", push.params(), nullptr);
    }
  }
  page.SetGlobal(u"scriptArgs", array);

  // navigator.language and navigator.languages as a page in the client sees
  // them: the process locale's languages, so that scripts and pages choose
  // the same texts.
  std::vector<std::string> languages = platform::PreferredLanguageTags();
  if (languages.empty()) languages.push_back("en-US");
  std::string list;
  for (const std::string& language : languages) list += (list.empty() ? "\"" : ", \"") + language + "\"";
  page.Evaluate("var navigator = { language: \"" + languages[0] + "\", languages: [" + list + "] };", "navigator");
}

HRESULT Runner::Load(std::span<const Variant> values) {
  if (values.empty() || !values[0].Is(script::VT_BSTR)) return script::E_INVALIDARG;
  const std::filesystem::path file =
      (folder_ / std::filesystem::path(platform::Utf16ToUtf8(page_->ToText(values[0])))).lexically_normal();
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    err_ << file.string() << ": cannot read the script\n";
    return script::E_INVALIDARG;
  }
  std::ostringstream source;
  source << in.rdbuf();
  if (const std::optional<webview::ScriptError> error = page_->Evaluate(source.str(), file.string())) {
    Report(*error);
    return script::DISP_E_EXCEPTION;
  }
  return script::S_OK;
}

HRESULT Runner::SetTimeout(std::span<const Variant> values, Variant* result) {
  if (values.empty() || !values[0].dispatch()) return script::E_INVALIDARG;
  const double delay = values.size() > 1 ? (values[1].Is(script::VT_I4) ? values[1].i4() : values[1].r8()) : 0;
  const int id = nextTimer_++;
  Timer timer{0, script::Ref<script::Dispatch>(values[0].dispatch()),
              std::vector<Variant>(values.begin() + std::min<std::size_t>(values.size(), 2), values.end())};
  struct Tag {
    Runner* runner;
    int id;
  };
  timer.source = g_timeout_add_full(
      platform::kMessagePriority, delay > 0 ? static_cast<guint>(delay) : 0,
      [](gpointer data) -> gboolean {
        const Tag* tag = static_cast<Tag*>(data);
        tag->runner->Fire(tag->id);
        return G_SOURCE_REMOVE;
      },
      new Tag{this, id}, [](gpointer data) { delete static_cast<Tag*>(data); });
  timers_.emplace(id, std::move(timer));
  if (result) *result = Variant::I4(id);
  return script::S_OK;
}

void Runner::Fire(int id) {
  const auto it = timers_.find(id);
  if (it == timers_.end()) return;
  Timer timer = std::move(it->second);
  timers_.erase(it);
  if (exitCode_) return;
  script::ArgumentBlock args(std::move(timer.args));
  // The reporter has printed the exception; a timer has no caller to catch it.
  const HRESULT status = timer.function->Invoke(script::DISPID_VALUE, script::IID_NULL, 0, script::DISPATCH_METHOD,
                                                &args.params(), nullptr, nullptr, nullptr);
  if (script::Failed(status) && !exitCode_) Exit(1);
}

}  // namespace

int RunScriptFile(const ScriptRunOptions& options, std::ostream& out, std::ostream& err) {
  std::error_code error;
  const std::string path = std::filesystem::absolute(options.file, error).lexically_normal().string();
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    err << options.file << ": cannot read the script\n";
    return 1;
  }
  std::ostringstream source;
  source << file.rdbuf();
  std::string recordFolder;
  if (!options.record_folder.empty()) {
    recordFolder = std::filesystem::absolute(options.record_folder, error).lexically_normal().string();
    if (!platform::IsWritableFolder(recordFolder)) {
      err << options.record_folder << ": not a writable folder\n";
      return 1;
    }
  }
  if (!EnterDataFolder(ProgramPath())) return 1;
  if (!recordFolder.empty() && !platform::Settings().Write("LOG", "PATH", recordFolder)) {
    err << "cannot store the record folder in config.ini\n";
    return 1;
  }
  Runner runner(out, err);
  int code = runner.Run(options, source.str(), path);
  if (analysis::LogAnaCache* cache = analysis::LogAnaCache::InstanceIfMade()) {
    // What the page stored is lost: the run failed, whatever its script
    // ended with, unless it named its own status.
    if (!cache->Save() && !runner.ownStatus()) code = 1;
    for (const std::string& kept : cache->TakeKeptCopies()) err << analysis::KeptCopyNotice(kept) << '\n';
  }
  if (runner.signal()) {
    out.flush();
    err.flush();
    platform::EndBySignal(runner.signal());
  }
  return code;
}

}  // namespace balvek::app
