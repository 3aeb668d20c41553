// libFuzzer target: any bytes as the name of an entry in the record folder.
// The name goes through the record-name rules (as UTF-16 and as a file
// name), the download address, and a real walk of a folder that holds a
// file of that name and a subfolder of that name with a record in it.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "analysis/LogCollection.h"
#include "analysis/RecordFiles.h"
#include "analysis/RecordName.h"
#include "platform/ServiceHost.h"
#include "platform/Text.h"

namespace {

using namespace balvek;

constexpr std::string_view kInnerRecord = "2011010512gm-0009-0000-0123abcd&tw=1.mjlog";

class WalkContext final : public analysis::RunContext {
 public:
  bool GoesOn() const override { return true; }
  void Status(const std::string& text) override { statuses.push_back(text); }
  void ShowError(const std::string& text) override { errors.push_back(text); }
  void RecordError(const std::string& text) override { recordErrors.push_back(text); }
  std::vector<std::string> statuses, errors, recordErrors;
};

void CheckNameRules(std::string_view bytes) {
  // As UTF-16 code units, as OnEnumCache keys arrive.
  std::u16string units(bytes.size() / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i)
    units[i] = static_cast<char16_t>(static_cast<std::uint8_t>(bytes[2 * i]) |
                                     static_cast<std::uint8_t>(bytes[2 * i + 1]) << 8);
  record::RecordInfo info;
  if (analysis::ParseRecordName(info, units) == 0) {
    FUZZ_CHECK(analysis::IsRecordNameLength(units.size()) && info.name == units);
    FUZZ_CHECK(units.substr(units.size() - 5, 4) == u"&tw=");
  }
  analysis::NameTime(bytes);
  FUZZ_CHECK(bytes.starts_with(analysis::RecordId(bytes)));
  // The download address cannot be bent by the name: one request line.
  const std::string address = analysis::RecordDownloadAddress(bytes);
  const std::string prefix = platform::RecordAddress("");
  FUZZ_CHECK(address.starts_with(prefix));
  for (char c : address.substr(prefix.size()))
    FUZZ_CHECK((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' ||
               c == '.' || c == '_' || c == '~' || c == '%');
}

bool IsFileName(std::string_view name) {
  return !name.empty() && name.size() <= 255 && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

void CheckWalk(const std::string& name) {
  const std::string root = fuzz::ScratchFolder() + "/log";
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
  std::filesystem::create_directories(root + "/" + name + ".d");
  close(open((root + "/" + name).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
  const std::string inner = root + "/" + name + ".d/" + std::string(kInnerRecord);
  close(open(inner.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));

  WalkContext run;
  analysis::Progress progress;
  analysis::RecordLists lists;
  record::RecordInfo info;
  std::vector<std::u16string> offered;
  const int hr = analysis::WalkRecordFolder(
      root, {}, info, progress, run,
      [&](const record::RecordInfo& shown, bool& selected) {
        offered.push_back(shown.name);
        selected = true;
        return 0;
      },
      lists);

  record::RecordInfo parsed;
  const bool isRecord = analysis::IsRecordFileName(name);
  const bool refused =
      isRecord && analysis::ParseRecordName(parsed, platform::Utf8ToUtf16(analysis::RecordNameOfFile(name))) != 0;
  // A file refused by its name is passed over; the walk goes on.
  FUZZ_CHECK(hr == 0 && run.errors.empty());
  if (refused)
    FUZZ_CHECK(run.recordErrors.size() == 1 && run.recordErrors[0] == "INVALID LOG FILENAME\r\n" + name);
  else
    FUZZ_CHECK(run.recordErrors.empty());
  const bool listed = isRecord && !refused;
  // Breadth-first: the file (when a record) before the subfolder's record.
  FUZZ_CHECK(offered.size() == (listed ? 2u : 1u) && lists.logList.size() == offered.size());
  FUZZ_CHECK(lists.downloadList.size() == offered.size());
  FUZZ_CHECK(lists.logList.back().path == inner);
  if (listed) FUZZ_CHECK(lists.logList.front().path == root + "/" + name && offered.front() == parsed.name);
  FUZZ_CHECK(run.statuses.size() == 2 && run.statuses[0] == "Scanning ... log");
  const std::string folder = name + ".d";
  FUZZ_CHECK(run.statuses[1] == "Scanning ... " + folder.substr(0, folder.rfind('.')));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string name(reinterpret_cast<const char*>(data), size);
  CheckNameRules(name);
  // A subfolder gets ".d" after the name, which must stay a file name too.
  if (IsFileName(name) && name.size() <= 253) CheckWalk(name);
  return 0;
}
