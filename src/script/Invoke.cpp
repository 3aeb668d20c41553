/*
 * Helpers that call page objects through Dispatch by member name, read typed properties and build
 * arrays. Each name is turned into an id with GetIDsOfNames, then Invoke runs it with no arguments
 * or with the caller's block. BuildArray first tries the page's own ArrayMaker; failing that it
 * calls the page's "Array" and fills the new object element by element through DispatchEx.
 */
#include "script/Invoke.h"

#include <string>
#include <vector>

namespace balvek::script {

namespace {

// Widens ASCII digits into a member name: 12 gives u"12", -3 gives u"-3".
std::u16string Decimal(std::int32_t value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

// The copy gives GetIDsOfNames the terminated string it needs, which a string_view does not
// promise.
HRESULT IdOfName(Dispatch* object, std::u16string_view name, DISPID* id) {
  const std::u16string text(name);
  const char16_t* names[] = {text.c_str()};
  return object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_SYSTEM_DEFAULT, id);
}

template <class Element, class ToVariant>
HRESULT BuildArray(Dispatch* page, std::span<const Element> elements, Variant* result, ToVariant toVariant) {
  // Any status but S_OK from MakeArray falls through to the script path; made keeps result
  // untouched until success.
  if (auto* maker = dynamic_cast<ArrayMaker*>(page)) {
    std::vector<Variant> values;
    values.reserve(elements.size());
    for (const Element& element : elements) values.push_back(toVariant(element));
    Variant made;
    if (maker->MakeArray(values, result ? &made : nullptr) == S_OK) {
      if (result) *result = std::move(made);
      return S_OK;
    }
  }
  Variant made;
  const HRESULT status = InvokeByName(page, u"Array", DISPATCH_METHOD, &made);
  if (status != S_OK) return status;
  // An "Array" that yields no object leaves nothing to fill: report it rather
  // than claim an array that the result does not hold.
  if (!made.dispatch()) return DISP_E_TYPEMISMATCH;

  void* queried = nullptr;
  const HRESULT query = made.dispatch()->QueryInterface(IID_IDispatchEx, &queried);
  // E_NOINTERFACE alone is tolerated, so an array object without DispatchEx is still returned when
  // there is nothing to put into it.
  if (Failed(query) && query != E_NOINTERFACE) return query;
  const Ref<DispatchEx> array = Ref<DispatchEx>::Adopt(static_cast<DispatchEx*>(queried));
  if (!array && !elements.empty()) return E_POINTER;

  // A property put names its value with DISPID_PROPERTYPUT, so each element is passed as one named
  // argument.
  DISPID named = DISPID_PROPERTYPUT;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    // Elements are members named by index, "0", "1" and so on, and fdexNameEnsure asks the array
    // to create each one.
    const std::u16string name = Decimal(static_cast<std::int32_t>(i));
    DISPID id = DISPID_UNKNOWN;
    array->GetDispID(name.c_str(), fdexNameEnsure, &id);
    Variant value = toVariant(elements[i]);
    DispParams params{&value, &named, 1, 1};
    array->InvokeEx(id, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr);
  }
  if (result) *result = std::move(made);
  return S_OK;
}

HRESULT InvokeNamed(Dispatch* object, std::u16string_view name, std::uint16_t wFlags, DispParams& params,
                    Variant* result) {
  // A null object gives E_POINTER, and a failed id lookup is returned without invoking.
  if (!object) return E_POINTER;
  DISPID id = DISPID_UNKNOWN;
  const HRESULT status = IdOfName(object, name, &id);
  if (Failed(status)) return status;
  return object->Invoke(id, IID_NULL, 0, wFlags, &params, result, nullptr, nullptr);
}

}  // namespace

HRESULT InvokeByName(Dispatch* object, std::u16string_view name, std::uint16_t wFlags, Variant* result) {
  DispParams none;
  return InvokeNamed(object, name, wFlags, none, result);
}

HRESULT CallByName(Dispatch* object, std::u16string_view name, DispParams& params, Variant* result) {
  return InvokeNamed(object, name, DISPATCH_METHOD, params, result);
}

HRESULT GetProperty(Dispatch* object, std::u16string_view name, Variant* result) {
  return InvokeByName(object, name, DISPATCH_PROPERTYGET, result);
}

std::int32_t GetIntProperty(Dispatch* object, std::u16string_view name, std::int32_t fallback) {
  Variant value;
  // A failed read and a value of another type both give fallback.
  if (Succeeded(GetProperty(object, name, &value)) && value.Is(VT_I4)) return value.i4();
  return fallback;
}

std::int32_t GetIntElement(Dispatch* object, std::int32_t index, std::int32_t fallback) {
  // Index 3 reads the member named "3".
  return GetIntProperty(object, Decimal(index), fallback);
}

std::optional<std::u16string> GetStringProperty(Dispatch* object, std::u16string_view name) {
  Variant value;
  if (Succeeded(GetProperty(object, name, &value)) && value.Is(VT_BSTR)) return value.bstr().Text();
  return std::nullopt;
}

HRESULT CreateJSArray(Dispatch* page, std::span<const std::uint8_t> elements, Variant* result) {
  return BuildArray(page, elements, result, [](std::uint8_t e) { return Variant::I4(e); });
}

HRESULT CreateJSArray(Dispatch* page, std::span<const std::int32_t> elements, Variant* result) {
  return BuildArray(page, elements, result, [](std::int32_t e) { return Variant::I4(e); });
}

HRESULT CreateJSArray(Dispatch* page, std::span<Dispatch* const> elements, Variant* result) {
  return BuildArray(page, elements, result, [](Dispatch* e) { return Variant::Object(e); });
}

HRESULT CreateJSArray(Dispatch* page, std::span<const Variant> elements, Variant* result) {
  return BuildArray(page, elements, result, [](const Variant& e) { return e; });
}

HRESULT RunInsideEngine(Dispatch* page, const std::function<HRESULT()>& work) {
  // Pages without EngineRunner run the work directly, as an ordinary call.
  if (auto* runner = dynamic_cast<EngineRunner*>(page)) return runner->RunInside(work);
  return work();
}

}  // namespace balvek::script
