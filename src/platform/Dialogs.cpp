/*
 * Holds the process's active dialog service in an atomic pointer that starts at a console service.
 * The console service prints each box to stderr and answers either from options kept under a mutex
 * or with the default button. CheckSavePath applies a save request's rules to a chosen path and
 * asks through a given service before an existing file is replaced. The console's own save dialog
 * passes itself as that asker.
 */
#include "platform/Dialogs.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#include "platform/Folders.h"

namespace balvek::platform {
namespace {

class ConsoleDialogService final : public DialogService {
 public:
  int MessageBox(WindowHandle, std::string_view text, std::string_view caption, std::uint32_t flags) override {
    if (caption.empty()) caption = kDefaultCaption;
    std::fprintf(stderr, "[%.*s] %.*s\n", static_cast<int>(caption.size()), caption.data(),
                 static_cast<int>(text.size()), text.data());
    const std::optional<int> configured = Options().question_answer;
    // The configured answer applies only to yes/no boxes; e.g. MB_OKCANCEL | MB_DEFBUTTON2 still
    // gets IDCANCEL from DefaultAnswer.
    if ((flags & MB_TYPEMASK) == MB_YESNO && configured) return *configured;
    return DefaultAnswer(flags);
  }

  std::optional<std::string> SaveFile(const SaveFileRequest& request) override {
    const std::optional<std::string> configured = Options().save_as;
    if (!configured) {
      std::fprintf(stderr, "[Save] %s: cancelled, no dialog on the console\n", request.title.c_str());
      return std::nullopt;
    }
    std::string refusal;
    // With *this as the asker, the overwrite question gets the configured question_answer. Without
    // one it gets IDNO, since the question carries MB_DEFBUTTON2, so an existing file is then
    // never replaced.
    const std::optional<std::string> path = CheckSavePath(request, *configured, *this, refusal);
    if (!path) {
      std::fprintf(stderr, "[Save] %s: %s, cancelled\n", configured->c_str(), refusal.c_str());
      return std::nullopt;
    }
    std::fprintf(stderr, "[Save] %s\n", path->c_str());
    return path;
  }

  ConsoleDialogOptions Options() {
    std::lock_guard guard(lock_);
    return options_;
  }
  void SetOptions(ConsoleDialogOptions options) {
    std::lock_guard guard(lock_);
    options_ = std::move(options);
  }

 private:
  std::mutex lock_;
  ConsoleDialogOptions options_;
};

ConsoleDialogService console;
// Atomic, so Dialogs() and SetDialogService may run on different threads; the acquire and release
// orders publish a newly installed service.
std::atomic<DialogService*> active{&console};

}  // namespace

int DefaultAnswer(std::uint32_t flags) {
  const bool second = (flags & MB_DEFBUTTON2) != 0;
  switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL:
      return second ? IDCANCEL : IDOK;
    case MB_YESNO:
      return second ? IDNO : IDYES;
    default:
      return IDOK;
  }
}

std::optional<std::string> CheckSavePath(const SaveFileRequest& request, std::string path, DialogService& asker,
                                         std::string& refusal) {
  const std::size_t slash = path.rfind('/');
  // A slash at position 0 keeps "/" as the folder, e.g. "/a.txt" gives folder "/" and name
  // "a.txt"; a path with no slash gives ".".
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const auto refuse = [&](const char* why) -> std::optional<std::string> {
    refusal = why;
    return std::nullopt;
  };
  if (name.empty()) return refuse("no file name");
  // The extension goes onto the whole path, e.g. "out/report" with "txt" becomes "out/report.txt".
  // A name with any dot, such as "report.v1", gets none.
  if (!request.default_extension.empty() && name.find('.') == std::string::npos)
    path += "." + request.default_extension;
  if (request.existing_folder_only && !IsFolder(folder)) return refuse("the folder does not exist");
  if (PathExists(path)) {
    if (IsFolder(path)) return refuse("a folder of that name exists");
    if (request.refuse_read_only && IsReadOnly(path)) return refuse("the file is read-only");
    if (request.overwrite_prompt &&
        asker.MessageBox(request.owner, path + " already exists.\r\nDo you want to replace it?", request.title,
                         MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
      return refuse("not replaced");
  }
  return path;
}

DialogService& Dialogs() { return *active.load(std::memory_order_acquire); }

DialogService* SetDialogService(DialogService* service) {
  // A null service puts the console one back, so Dialogs() always has a service to dereference.
  return active.exchange(service ? service : &console, std::memory_order_acq_rel);
}

DialogService& ConsoleDialogs() { return console; }

void SetConsoleDialogOptions(ConsoleDialogOptions options) { console.SetOptions(std::move(options)); }

}  // namespace balvek::platform
