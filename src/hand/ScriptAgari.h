#pragma once
// The scorer as page script calls it through the external object.
#include "script/Dispatch.h"
#include "script/Variant.h"

namespace balvek::hand {

// One text of "name=value" fields (AgariText.h) -> VT_BSTR, the JSON answer.
// Text that is no hand, or any other argument list: E_INVALIDARG.
script::HRESULT mjCalcAgari(script::DispParams& params, script::Variant* result);

}  // namespace balvek::hand
