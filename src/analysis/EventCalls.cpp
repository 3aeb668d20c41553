/*
 * Forwards each replay event to the page script callback bound for it. Every On method returns 0
 * when that callback is absent. Otherwise it builds Variant arguments in script order, and Call
 * reverses them into the layout CallJSFunc takes and returns its status. Array values are made
 * through CreateJSArray on the options object. Events builds a bit mask of the events that have a
 * callback bound.
 */
#include "analysis/EventCalls.h"

#include <algorithm>
#include <array>
#include <vector>

#include "record/NumberText.h"
#include "script/Invoke.h"

namespace balvek::analysis {
namespace {

using namespace script;
using record::Event;

// An array of the page made on the options object; VT_EMPTY (undefined in
// script) when it cannot be made, and the call is made all the same.
template <typename Elements>
Variant Array(Dispatch* options, const Elements& elements) {
  Variant array;
  CreateJSArray(options, elements, &array);
  return array;
}

// One call with its arguments given in script order, laid out reversed on
// the stack as Invoke takes them; released after the call.
template <typename... Values>
std::int32_t Call(LogAnaCallbacks& callbacks, Callback callback, Values&&... scriptOrder) {
  // With no arguments, as in OnSceneEnd, the array has zero elements and CallJSFunc receives a
  // count of 0.
  std::array<Variant, sizeof...(Values)> args{std::forward<Values>(scriptOrder)...};
  // Example: Call(cb, a, b) passes {b, a} to CallJSFunc.
  std::reverse(args.begin(), args.end());
  return callbacks.CallJSFunc(callback, args.data(), static_cast<unsigned>(args.size()), nullptr);
}

Variant Doubles(Dispatch* options, std::span<const double> values) {
  std::vector<Variant> elements;
  elements.reserve(values.size());
  // Each double becomes an R8 Variant, so the page receives an array of numbers.
  for (const double v : values) elements.push_back(Variant::R8(v));
  return Array(options, std::span<const Variant>(elements));
}

}  // namespace

record::EventMask EventCalls::Events() const {
  record::EventMask mask = 0;
  for (unsigned e = 0; e < record::kEventCount; ++e) {
    // Event e pairs with callback kOnLogBegin + e, so event 0 pairs with kOnLogBegin.
    if (callbacks_.Has(static_cast<Callback>(kOnLogBegin + e))) mask |= record::EventBit(static_cast<Event>(e));
  }
  return mask;
}

// Each event: nothing and 0 without its callback, else its arguments in
// script order, one call, the arguments released after it.
std::int32_t EventCalls::OnLogBegin(const record::RecordInfo&, const record::Players&) {
  if (!callbacks_.Has(kOnLogBegin)) return 0;
  // The four seat pointers are copied into a local array so that a span over them can be handed to
  // Array.
  Dispatch* const players[] = {players_[0], players_[1], players_[2], players_[3]};
  // The record info and seats passed in go unused: script receives info_ and the seat objects this
  // class holds.
  return Call(callbacks_, kOnLogBegin, Variant::Object(&info_),
              Array(callbacks_.options.get(), std::span<Dispatch* const>(players)));
}

std::int32_t EventCalls::OnSceneBegin(std::span<const std::int32_t, 5> seed, std::span<const std::int32_t> dora) {
  if (!callbacks_.Has(kOnSceneBegin)) return 0;
  // The five seed values go as separate integers, while the dora list goes as one array.
  return Call(callbacks_, kOnSceneBegin, Variant::I4(seed[0]), Variant::I4(seed[1]), Variant::I4(seed[2]),
              Variant::I4(seed[3]), Variant::I4(seed[4]), Array(callbacks_.options.get(), dora));
}

std::int32_t EventCalls::OnTsumo(std::int32_t who, std::int32_t hai) {
  if (!callbacks_.Has(kOnTsumo)) return 0;
  return Call(callbacks_, kOnTsumo, Variant::I4(who), Variant::I4(hai));
}

std::int32_t EventCalls::OnDahai(std::int32_t who, std::int32_t hai) {
  if (!callbacks_.Has(kOnDahai)) return 0;
  return Call(callbacks_, kOnDahai, Variant::I4(who), Variant::I4(hai));
}

std::int32_t EventCalls::OnNaki(const record::NakiEvent& e) {
  if (!callbacks_.Has(kOnNaki)) return 0;
  // Eight integer arguments: who, m, type, from, then the four hai values.
  return Call(callbacks_, kOnNaki, Variant::I4(e.who), Variant::I4(e.m), Variant::I4(e.type), Variant::I4(e.from),
              Variant::I4(e.hai[0]), Variant::I4(e.hai[1]), Variant::I4(e.hai[2]), Variant::I4(e.hai[3]));
}

std::int32_t EventCalls::OnDora(std::int32_t hai) {
  if (!callbacks_.Has(kOnDora)) return 0;
  return Call(callbacks_, kOnDora, Variant::I4(hai));
}

std::int32_t EventCalls::OnReach(std::int32_t who) {
  if (!callbacks_.Has(kOnReach)) return 0;
  return Call(callbacks_, kOnReach, Variant::I4(who));
}

std::int32_t EventCalls::OnAgari(const record::AgariEvent& e) {
  if (!callbacks_.Has(kOnAgari)) return 0;
  Dispatch* options = callbacks_.options.get();
  // Argument order: who, three ten values, arrays for yaku, yakuExtra and doraHaiUra, sc as
  // doubles, then paoSeat and fromSeat.
  return Call(callbacks_, kOnAgari, Variant::I4(e.who), Variant::I4(e.ten[0]), Variant::I4(e.ten[1]),
              Variant::I4(e.ten[2]), Array(options, e.yaku), Array(options, e.yakuExtra), Array(options, e.doraHaiUra),
              Doubles(options, e.sc), Variant::I4(e.paoSeat), Variant::I4(e.fromSeat));
}

std::int32_t EventCalls::OnRyuukyoku(const record::RyuukyokuEvent& e) {
  if (!callbacks_.Has(kOnRyuukyoku)) return 0;
  // The page gets the sc values of a drawn round as integers, truncated.
  std::vector<std::int32_t> sc;
  sc.reserve(e.sc.size());
  for (const double v : e.sc) sc.push_back(record::TruncateToInt32(v));
  std::vector<Variant> tenpai;
  // The tenpai flags are passed as Bool variants inside one array.
  for (const bool flag : e.tenpai) tenpai.push_back(Variant::Bool(flag));
  Dispatch* options = callbacks_.options.get();
  // Each char of kind becomes one UTF-16 unit.
  const std::u16string kind(e.kind.begin(), e.kind.end());
  return Call(callbacks_, kOnRyuukyoku, Variant::String(Bstr(kind)), Array(options, std::span<const std::int32_t>(sc)),
              Array(options, std::span<const Variant>(tenpai)));
}

std::int32_t EventCalls::OnSceneEnd() {
  if (!callbacks_.Has(kOnSceneEnd)) return 0;
  return Call(callbacks_, kOnSceneEnd);
}

std::int32_t EventCalls::OnLogEnd(std::span<const double> owari) {
  if (!callbacks_.Has(kOnLogEnd)) return 0;
  // The final owari values are passed as a single array of doubles.
  return Call(callbacks_, kOnLogEnd, Doubles(callbacks_.options.get(), owari));
}

}  // namespace balvek::analysis
