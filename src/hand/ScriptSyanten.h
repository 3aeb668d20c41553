#pragma once
// The shanten calculator as page script calls it through the external
// object: one script array or the values as separate arguments.
#include "script/Dispatch.h"
#include "script/Variant.h"

namespace balvek::hand {

// Up to 14 tile ids (0..135, 255 = no tile) -> VT_I4 shanten number.
script::HRESULT mjCalcSyanten14(script::DispParams& params, script::Variant* result);
// Up to 34 counts per kind (0..4) -> VT_I4 shanten number.
script::HRESULT mjCalcSyanten34(script::DispParams& params, script::Variant* result);
// The acceptance of every discard of many hands at once (CalcUkeire), so that
// a review makes one call per game. Two texts of 34 digits 0..4 per hand, one
// after another: the counts per kind of each 3n+2 closed hand and of the
// tiles seen. -> VT_BSTR: per hand, one code unit '0' + n, then n triples of
// code units: '0' + kind, '1' + syanten, '0' + acceptance, one for each kind
// held, ascending. With a third text of one code unit '0' + kind per hand,
// the kind each discarded, only the triples of the kinds of the lowest
// shanten number and of that kind (CalcUkeireBest).
script::HRESULT mjCalcUkeire(script::DispParams& params, script::Variant* result);

}  // namespace balvek::hand
