#pragma once
// The client's own texts in the user's language: the gettext catalogue
// "balvek", compiled from po/ into <prefix>/share/locale. The texts the
// client shares with its server and pages stay as they are; only texts the
// client adds go through here.
#include <string>

namespace balvek::platform {

// Takes the language from the environment (LANGUAGE, LC_ALL, LC_MESSAGES,
// LANG) and the catalogue from <prefix>/share/locale, <prefix> being the
// folder above the one `binary` lies in: a program in <prefix>/bin passes
// its own path, the web extension its folder <prefix>/lib/balvek-webext.
// Called once at start-up.
void UseTextCatalogue(const std::string& binary);

// `text` in the user's language, or `text` itself when the catalogue has
// none or the language is not one the client speaks.
const char* Translate(const char* text);
// The form of `one` or `many` for the count `n`, in the user's language.
const char* TranslatePlural(const char* one, const char* many, unsigned long n);

}  // namespace balvek::platform
