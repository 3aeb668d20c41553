#include "platform/Translate.h"

#include <libintl.h>

#include <clocale>
#include <filesystem>

namespace balvek::platform {
namespace {
constexpr char kDomain[] = "balvek";
}  // namespace

void UseTextCatalogue(const std::string& binary) {
  // Messages only: numbers and collation stay those of the C locale, which
  // the file formats and the page's texts rely on.
  std::setlocale(LC_MESSAGES, "");
  const std::filesystem::path prefix = std::filesystem::path(binary).parent_path().parent_path();
  bindtextdomain(kDomain, (prefix / "share" / "locale").c_str());
  bind_textdomain_codeset(kDomain, "UTF-8");
}

const char* Translate(const char* text) { return dgettext(kDomain, text); }

const char* TranslatePlural(const char* one, const char* many, unsigned long n) {
  return dngettext(kDomain, one, many, n);
}

}  // namespace balvek::platform
