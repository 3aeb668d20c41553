/*
 * Script entry that takes one string, parses it as a hand query and returns the JSON answer as a
 * string; a wrong argument or text that does not parse gives E_INVALIDARG.
 */
#include "hand/ScriptAgari.h"

#include <string>

#include "hand/AgariText.h"

namespace balvek::hand {

script::HRESULT mjCalcAgari(script::DispParams& params, script::Variant* result) {
  if (params.cArgs != 1 || !params.rgvarg[0].Is(script::VT_BSTR)) return script::E_INVALIDARG;
  std::string text;
  for (char16_t c : params.rgvarg[0].bstr().Text()) {
    // Only characters up to 0x7E pass, so each one narrows to char unchanged.
    if (c > 0x7E) return script::E_INVALIDARG;
    text += static_cast<char>(c);
  }
  const std::optional<AgariQuery> query = ParseAgariQuery(text);
  if (!query) return script::E_INVALIDARG;
  const std::string answer = AnswerAgariQuery(*query);
  if (result) *result = script::Variant::String(script::Bstr(std::u16string(answer.begin(), answer.end())));
  return script::S_OK;
}

}  // namespace balvek::hand
