#pragma once
// Reading values from page objects, calling their members, and building real
// script arrays through the page's own Array.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "script/Dispatch.h"
#include "script/Variant.h"

namespace balvek::script {

// GetIDsOfNames (IID_NULL, LOCALE_SYSTEM_DEFAULT), then Invoke of that id
// with `wFlags`, locale 0 and no arguments. The first failing status is
// returned.
HRESULT InvokeByName(Dispatch* object, std::u16string_view name, std::uint16_t wFlags, Variant* result);

// A page function called by name: DISPATCH_METHOD with `params` (values in
// reverse order, see ArgumentBlock).
HRESULT CallByName(Dispatch* object, std::u16string_view name, DispParams& params, Variant* result);

HRESULT GetProperty(Dispatch* object, std::u16string_view name, Variant* result);

// The property's value when it reads as VT_I4, else `fallback`: no
// conversion, so a double or a string of digits gives `fallback`.
std::int32_t GetIntProperty(Dispatch* object, std::u16string_view name, std::int32_t fallback);

// GetIntProperty with `index` in decimal as the name.
std::int32_t GetIntElement(Dispatch* object, std::int32_t index, std::int32_t fallback);

// The property's text when it reads as VT_BSTR (a null string reads as
// empty), else nothing.
std::optional<std::u16string> GetStringProperty(Dispatch* object, std::u16string_view name);

// A page object that can make the page's arrays itself. Found on the object
// given to CreateJSArray by its type, not by QueryInterface, so that the
// object's answers to script stay what the protocol says they are.
class ArrayMaker {
 public:
  // When the object's "Array" is the page's own intrinsic Array: a new array
  // of `elements` in `result` and S_OK, the array the protocol's calls would
  // have made. Otherwise S_FALSE, and nothing done.
  virtual HRESULT MakeArray(std::span<const Variant> elements, Variant* result) = 0;

 protected:
  ~ArrayMaker() = default;
};

// A page object whose script engine can run native work as one call into
// the engine, so that the page functions the work calls are nested calls:
// they skip what the engine does on each outermost entry (its lock, the
// entry's bookkeeping, the microtask drain when the lock is let go). Found
// by type, as ArrayMaker is.
class EngineRunner {
 public:
  // Runs `work` once, inside the engine when it can, and returns its
  // status; an exception `work` throws reaches the caller.
  virtual HRESULT RunInside(const std::function<HRESULT()>& work) = 0;

 protected:
  ~EngineRunner() = default;
};

// `work` inside one call into the engine of `page` (see EngineRunner), or
// directly when `page` is not a page object that can.
HRESULT RunInsideEngine(Dispatch* page, const std::function<HRESULT()>& work);

// A new array of the page: "Array" is called as a method of `page`, then each
// element is set with GetDispID(fdexNameEnsure) and InvokeEx(PROPERTYPUT).
// A page object whose "Array" is the intrinsic one makes it directly (see
// ArrayMaker). `result` (when given) receives the array; on failure it is
// untouched.
HRESULT CreateJSArray(Dispatch* page, std::span<const std::uint8_t> elements, Variant* result);
HRESULT CreateJSArray(Dispatch* page, std::span<const std::int32_t> elements, Variant* result);
HRESULT CreateJSArray(Dispatch* page, std::span<Dispatch* const> elements, Variant* result);
// Elements of any kind (doubles, booleans), each copied into the array.
HRESULT CreateJSArray(Dispatch* page, std::span<const Variant> elements, Variant* result);

}  // namespace balvek::script
