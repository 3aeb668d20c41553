/*
 * Script entry points for the shanten and tile-acceptance calculators. The two shanten calls read
 * a fixed number of integers through ReadValues and return the result as a VT_I4. Those integers
 * come either from one array object or from positional VT_I4 arguments. mjCalcUkeire instead takes
 * strings of digit counts, one block of 34 per hand, and returns one string that joins each hand's
 * encoded entries.
 */
#include "hand/ScriptSyanten.h"

#include <array>
#include <cstdint>
#include <string>

#include "hand/Syanten.h"
#include "hand/Ukeire.h"
#include "platform/DebugLog.h"
#include "script/Invoke.h"

namespace balvek::hand {

namespace {

using script::HRESULT;

// Fills `values` from the argument block. Array form: one object, read with
// its length bounded to N, absent or non-integer elements giving `fallback`,
// no validation. Positional form: rgvarg[i] is value i (reverse script
// order), each a VT_I4 that `valid` accepts.
template <std::size_t N, class Valid>
HRESULT ReadValues(script::DispParams& params, std::array<std::int32_t, N>& values, std::int32_t fallback,
                   Valid valid) {
  values.fill(fallback);
  if (params.cArgs == 1 && params.rgvarg[0].Is(script::VT_DISPATCH)) {
    // A null object reads as an empty array.
    const script::Ref<script::Dispatch> array(params.rgvarg[0].dispatch());
    if (!array) return script::S_OK;
    // A length of -1, or any negative one, becomes a large unsigned value and is then cut to N, so
    // all N elements are read.
    std::uint32_t n = static_cast<std::uint32_t>(script::GetIntProperty(array.get(), u"length", -1));
    if (n > N) n = N;
    for (std::uint32_t i = 0; i < n; ++i)
      values[i] = script::GetIntElement(array.get(), static_cast<std::int32_t>(i), fallback);
    return script::S_OK;
  }
  // Arguments past N are ignored and missing ones keep `fallback`; because rgvarg is reversed,
  // values[0] comes from the last script argument.
  for (std::size_t i = 0; i < params.cArgs && i < N; ++i) {
    const script::Variant& argument = params.rgvarg[i];
    if (!argument.Is(script::VT_I4)) return script::DISP_E_TYPEMISMATCH;
    if (!valid(argument.i4())) return script::E_FAIL;
    values[i] = argument.i4();
  }
  return script::S_OK;
}

// Hand `i` of a text of 34 digits 0..4 per hand as counts per kind.
bool ReadCounts(const std::u16string& text, std::size_t i, CountVector& counts) {
  for (std::size_t k = 0; k < counts.size(); ++k) {
    // Hand i takes characters i*34 through i*34+33; the caller has already checked that the length
    // is a multiple of 34.
    const char16_t digit = text[i * counts.size() + k];
    if (digit < u'0' || digit > u'4') return false;
    counts[k] = static_cast<std::uint8_t>(digit - u'0');
  }
  return true;
}

}  // namespace

HRESULT mjCalcSyanten14(script::DispParams& params, script::Variant* result) {
  std::array<std::int32_t, kSlots> values;
  const HRESULT status =
      ReadValues(params, values, kNoTile, [](std::int32_t v) { return v == kNoTile || (v >= 0 && v < kTileIds); });
  if (script::Failed(status)) return status;
  platform::DebugLog("CalcSyanten14 %d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d\r\n", values[0], values[1], values[2],
                     values[3], values[4], values[5], values[6], values[7], values[8], values[9], values[10],
                     values[11], values[12], values[13]);
  // Negative or larger array elements are no tile, like 255.
  Slots slots;
  // Positional values already passed `valid`, so only array elements can be out of range here.
  for (std::size_t i = 0; i < slots.size(); ++i)
    slots[i] = values[i] >= 0 && values[i] < kTileIds ? static_cast<std::uint8_t>(values[i]) : kNoTile;
  const int syanten = CalcSyanten(slots);
  if (result) *result = script::Variant::I4(syanten);
  return script::S_OK;
}

HRESULT mjCalcSyanten34(script::DispParams& params, script::Variant* result) {
  std::array<std::int32_t, kKinds> values;
  const HRESULT status = ReadValues(params, values, 0, [](std::int32_t v) { return v >= 0 && v <= 4; });
  if (script::Failed(status)) return status;
  CountVector counts;
  // Positional values are 0..4 after `valid`, but array elements go unchecked and only their low
  // byte is kept, so 260 becomes 4.
  for (std::size_t i = 0; i < counts.size(); ++i) counts[i] = static_cast<std::uint8_t>(values[i] & 0xFF);
  const int syanten = CalcSyanten(counts);
  if (result) *result = script::Variant::I4(syanten);
  return script::S_OK;
}

HRESULT mjCalcUkeire(script::DispParams& params, script::Variant* result) {
  // Script order: the hands, the tiles seen, and optionally the kinds
  // discarded (rgvarg holds them reversed).
  const unsigned n = params.cArgs;
  if (n < 2 || n > 3) return script::E_INVALIDARG;
  for (unsigned i = 0; i < n; ++i)
    if (!params.rgvarg[i].Is(script::VT_BSTR)) return script::E_INVALIDARG;
  // With three arguments, rgvarg[2] holds the hands, rgvarg[1] the seen tiles and rgvarg[0] the
  // discarded kinds; with two arguments, the hands are in rgvarg[1] and the seen tiles in
  // rgvarg[0].
  const std::u16string hands = params.rgvarg[n - 1].bstr().Text();
  const std::u16string seens = params.rgvarg[n - 2].bstr().Text();
  const std::u16string chosen = n == 3 ? params.rgvarg[0].bstr().Text() : std::u16string();
  if (hands.size() != seens.size() || hands.size() % kKinds != 0) return script::E_INVALIDARG;
  // One character per hand names its discarded kind.
  if (n == 3 && chosen.size() != hands.size() / kKinds) return script::E_INVALIDARG;
  std::u16string text;
  std::array<UkeireEntry, kKinds> entries;
  for (std::size_t i = 0; i < hands.size() / kKinds; ++i) {
    CountVector hand, seen;
    if (!ReadCounts(hands, i, hand) || !ReadCounts(seens, i, seen)) return script::E_INVALIDARG;
    std::size_t count;
    if (n == 3) {
      // A kind is written as u'0' + kind, so kinds 0..33 run from '0' to '0' + 33.
      const int kind = chosen[i] - u'0';
      if (kind < 0 || kind >= kKinds) return script::E_INVALIDARG;
      count = CalcUkeireBest(hand, seen, kind, entries);
    } else {
      count = CalcUkeire(hand, seen, entries);
    }
    // Each hand's part starts with its entry count as one character, then three characters per
    // entry: u'0' + kind, u'1' + syanten (so -1 writes '0') and u'0' + acceptance. Kind 12 with
    // syanten 0 and acceptance 8 writes "<18".
    text += static_cast<char16_t>(u'0' + count);
    for (std::size_t j = 0; j < count; ++j) {
      text += static_cast<char16_t>(u'0' + entries[j].kind);
      text += static_cast<char16_t>(u'1' + entries[j].syanten);
      text += static_cast<char16_t>(u'0' + entries[j].acceptance);
    }
  }
  // The parts follow each other with no separator; each part's leading count gives its length, 1 +
  // 3 * count characters.
  if (result) *result = script::Variant::String(script::Bstr(std::move(text)));
  return script::S_OK;
}

}  // namespace balvek::hand
