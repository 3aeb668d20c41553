// Page objects as DispatchEx: what native code calls back into.
#include <charconv>

#include "webview/JsBinding.h"

namespace balvek::webview {

using script::DISPID;
using script::HRESULT;
using script::Variant;

namespace {

// "0", "1", ... without leading zeros, as script writes array indices.
bool ParseIndex(std::u16string_view name, std::uint32_t* index) {
  // "0" alone passes, but "01" or "007" are refused and then looked up as ordinary property names,
  // as script would treat them.
  if (name.empty() || name.size() > 10 || (name.size() > 1 && name[0] == u'0')) return false;
  std::uint64_t value = 0;
  for (char16_t c : name) {
    if (c < u'0' || c > u'9') return false;
    // At most ten digits keeps value below 10^10, so the 64-bit sum cannot overflow before the
    // range check.
    value = value * 10 + (c - u'0');
  }
  // The index must leave kIndexBase + index inside a positive 32-bit DISPID; a larger number is
  // refused here and falls through to the ordinary name lookup.
  if (value >= static_cast<std::uint64_t>(0x7FFFFFFF - JsObjectDispatch::kIndexBase)) return false;
  *index = static_cast<std::uint32_t>(value);
  return true;
}

}  // namespace

script::Ref<JsObjectDispatch> JsObjectDispatch::Create(ScriptContext::Impl& impl, JSObjectRef object) {
  return script::Ref<JsObjectDispatch>::Adopt(new JsObjectDispatch(impl, object));
}

JsObjectDispatch::JsObjectDispatch(ScriptContext::Impl& impl, JSObjectRef object) : impl_(&impl), object_(object) {
  // Protecting the object keeps the engine's collector from freeing it while native code holds
  // this dispatch; Detach undoes it.
  JSValueProtect(impl.ctx, object_);
  impl.pageObjects.insert(this);
}

JsObjectDispatch::~JsObjectDispatch() { Detach(); }

void JsObjectDispatch::Detach() {
  // A null object_ marks the dispatch as detached, so a second Detach does nothing; afterwards
  // IdOf and InvokeEx return E_UNEXPECTED and RunInside runs work directly.
  if (!object_) return;
  JSValueUnprotect(impl_->ctx, object_);
  for (JSValueRef key : keys_) JSValueUnprotect(impl_->ctx, key);
  keys_.clear();
  // Slots for names never invoked as methods stay null, so only cached functions are unprotected.
  for (JSObjectRef function : functions_)
    if (function) JSValueUnprotect(impl_->ctx, function);
  functions_.clear();
  ids_.clear();
  object_ = nullptr;
  impl_->pageObjects.erase(this);
}

HRESULT JsObjectDispatch::IdOf(std::u16string_view name, bool ensure, DISPID* id) {
  *id = script::DISPID_UNKNOWN;
  if (!object_) return script::E_UNEXPECTED;
  std::uint32_t index = 0;
  // Index names bypass ids_ and keys_: "3" maps to kIndexBase + 3 on every lookup and nothing is
  // stored for it.
  if (ParseIndex(name, &index)) {
    *id = kIndexBase + static_cast<DISPID>(index);
    return script::S_OK;
  }
  if (const auto known = ids_.find(std::u16string(name)); known != ids_.end()) {
    *id = known->second;
    return script::S_OK;
  }
  JSStringRef text = MakeJsString(name);
  // With ensure (fdexNameEnsure) a name gets an id even when the object lacks the property, so a
  // later put can create it; without it an absent name is refused.
  const bool known = ensure || JSObjectHasProperty(impl_->ctx, object_, text);
  // The name as a script string: read through it, a member costs the engine
  // less than through the API's own string.
  JSValueRef key = known ? JSValueMakeString(impl_->ctx, text) : nullptr;
  JSStringRelease(text);
  if (!known) return script::DISP_E_UNKNOWNNAME;
  JSValueProtect(impl_->ctx, key);
  keys_.push_back(key);
  functions_.push_back(nullptr);
  *id = static_cast<DISPID>(keys_.size());
  ids_.emplace(name, *id);
  return script::S_OK;
}

HRESULT JsObjectDispatch::GetIDsOfNames(const script::IID&, const char16_t* const* names, unsigned count,
                                        script::LCID, DISPID* ids) {
  if (count > 0 && (!names || !ids)) return script::E_POINTER;
  HRESULT status = script::S_OK;
  // Every name is looked up even after a failure; failing entries hold DISPID_UNKNOWN, and the
  // status returned is that of the last failing name.
  for (unsigned i = 0; i < count; ++i) {
    const HRESULT one = IdOf(names[i] ? std::u16string_view(names[i]) : std::u16string_view(), false, &ids[i]);
    if (script::Failed(one)) status = one;
  }
  return status;
}

HRESULT JsObjectDispatch::GetDispID(const char16_t* name, std::uint32_t grfdex, DISPID* id) {
  if (!id) return script::E_POINTER;
  return IdOf(name ? std::u16string_view(name) : std::u16string_view(), grfdex & script::fdexNameEnsure, id);
}

HRESULT JsObjectDispatch::Call(JSObjectRef function, JSObjectRef self, script::DispParams& params, Variant* result) {
  JSContextRef ctx = impl_->ctx;
  // The page's callbacks take a few arguments: no allocation for those.
  constexpr unsigned kOnStack = 12;
  JSValueRef onStack[kOnStack];
  std::vector<JSValueRef> onHeap(params.cArgs > kOnStack ? params.cArgs : 0);
  JSValueRef* arguments = params.cArgs > kOnStack ? onHeap.data() : onStack;
  // rgvarg holds the arguments last first, so with two arguments arguments[0] is rgvarg[1] and
  // arguments[1] is rgvarg[0].
  for (unsigned i = 0; i < params.cArgs; ++i) arguments[i] = impl_->ToJs(params.rgvarg[params.cArgs - 1 - i]);
  JSValueRef exception = nullptr;
  JSValueRef value = JSObjectCallAsFunction(ctx, function, self, params.cArgs, arguments, &exception);
  if (exception) {
    // A thrown script exception is reported through impl_ and surfaces as DISP_E_EXCEPTION,
    // leaving result untouched.
    impl_->Report(exception);
    return script::DISP_E_EXCEPTION;
  }
  if (result) *result = impl_->FromJs(value);
  return script::S_OK;
}

JSObjectRef JsObjectDispatch::FunctionOf(DISPID id, JSValueRef value) {
  // Only named ids have a cache slot; a function read through an index id is converted and checked
  // on every call.
  const bool named = id >= 1 && static_cast<std::size_t>(id) <= functions_.size();
  // An object's value is its object reference.
  if (named && functions_[id - 1] && value == functions_[id - 1]) return functions_[id - 1];
  JSContextRef ctx = impl_->ctx;
  JSObjectRef function = JSValueIsObject(ctx, value) ? JSValueToObject(ctx, value, nullptr) : nullptr;
  if (!function || !JSObjectIsFunction(ctx, function)) return nullptr;
  if (named) {
    // Replacing the cached function moves the protection with it, so only the function currently
    // cached stays protected.
    if (functions_[id - 1]) JSValueUnprotect(ctx, functions_[id - 1]);
    JSValueProtect(ctx, function);
    functions_[id - 1] = function;
  }
  return function;
}

HRESULT JsObjectDispatch::MakeArray(std::span<const Variant> elements, Variant* result) {
  JSObjectRef intrinsic = object_ ? impl_->IntrinsicArray() : nullptr;
  if (!intrinsic) return script::S_FALSE;
  JSContextRef ctx = impl_->ctx;
  // Read as the protocol's call reads it; a getter that throws is left to
  // the protocol's calls, which report it.
  static JSStringRef const kArray = JSStringCreateWithUTF8CString("Array");
  JSValueRef exception = nullptr;
  JSValueRef array = JSObjectGetProperty(ctx, object_, kArray, &exception);
  // The array is built only when the object's own Array property is the intrinsic constructor; a
  // replaced Array or a throwing getter yields S_FALSE, meaning no array was made.
  if (exception || array != intrinsic) return script::S_FALSE;
  // With no result pointer the call only answers whether an array could be made.
  if (!result) return script::S_OK;
  constexpr std::size_t kOnStack = 16;
  JSValueRef onStack[kOnStack];
  std::vector<JSValueRef> onHeap(elements.size() > kOnStack ? elements.size() : 0);
  JSValueRef* values = elements.size() > kOnStack ? onHeap.data() : onStack;
  // Elements keep their order: values[i] comes from elements[i], unlike the reversed arguments in
  // Call.
  for (std::size_t i = 0; i < elements.size(); ++i) values[i] = impl_->ToJs(elements[i]);
  JSObjectRef made = JSObjectMakeArray(ctx, elements.size(), values, nullptr);
  if (!made) return script::S_FALSE;
  *result = impl_->FromJs(made);
  return script::S_OK;
}

HRESULT JsObjectDispatch::RunInside(const std::function<HRESULT()>& work) {
  // Once detached there is no context to enter, so the work runs directly.
  return object_ ? impl_->RunInside(work) : work();
}

HRESULT JsObjectDispatch::Invoke(DISPID dispIdMember, const script::IID&, script::LCID lcid, std::uint16_t wFlags,
                                 script::DispParams* pDispParams, Variant* pVarResult, script::ExcepInfo* pExcepInfo,
                                 unsigned*) {
  // Invoke only forwards; the argument-error index pointer is dropped.
  return InvokeEx(dispIdMember, lcid, wFlags, pDispParams, pVarResult, pExcepInfo, nullptr);
}

HRESULT JsObjectDispatch::InvokeEx(DISPID id, script::LCID, std::uint16_t wFlags, script::DispParams* pdp,
                                   Variant* pvarRes, script::ExcepInfo*, void*) {
  if (!object_) return script::E_UNEXPECTED;
  script::DispParams none;
  script::DispParams& params = pdp ? *pdp : none;
  JSContextRef ctx = impl_->ctx;

  if (id == script::DISPID_VALUE) {
    // DISPID_VALUE means the object itself: it is called with no this when it is a function, and
    // any other use is not found.
    if ((wFlags & script::DISPATCH_METHOD) && JSObjectIsFunction(ctx, object_))
      return Call(object_, nullptr, params, pvarRes);
    return script::DISP_E_MEMBERNOTFOUND;
  }
  const bool isIndex = id >= kIndexBase;
  if (!isIndex && (id < 1 || static_cast<std::size_t>(id) > keys_.size())) return script::DISP_E_MEMBERNOTFOUND;
  // index only matters when isIndex is true; for named ids the protected key is used instead.
  const auto index = static_cast<unsigned>(id - kIndexBase);
  JSValueRef key = isIndex ? nullptr : keys_[id - 1];
  JSValueRef exception = nullptr;

  if (wFlags & (script::DISPATCH_PROPERTYPUT | script::DISPATCH_PROPERTYPUTREF)) {
    // A put takes its value from rgvarg[0]; further arguments are ignored.
    if (params.cArgs < 1) return script::DISP_E_PARAMNOTFOUND;
    JSValueRef value = impl_->ToJs(params.rgvarg[0]);
    if (isIndex)
      JSObjectSetPropertyAtIndex(ctx, object_, index, value, &exception);
    else
      JSObjectSetPropertyForKey(ctx, object_, key, value, kJSPropertyAttributeNone, &exception);
  } else {
    JSValueRef value = isIndex ? JSObjectGetPropertyAtIndex(ctx, object_, index, &exception)
                               : JSObjectGetPropertyForKey(ctx, object_, key, &exception);
    if (!exception) {
      if (wFlags & script::DISPATCH_METHOD) {
        // A method call on a member holding a function calls it with the object as this; if the
        // member is not a function but PROPERTYGET is also set, the value is returned instead.
        if (JSObjectRef function = FunctionOf(id, value)) return Call(function, object_, params, pvarRes);
        if (!(wFlags & script::DISPATCH_PROPERTYGET)) return script::DISP_E_MEMBERNOTFOUND;
      } else if (!(wFlags & script::DISPATCH_PROPERTYGET)) {
        return script::DISP_E_MEMBERNOTFOUND;
      }
      if (pvarRes) *pvarRes = impl_->FromJs(value);
    }
  }
  // Exceptions from either the put or the get end here, reported through impl_.
  if (exception) {
    impl_->Report(exception);
    return script::DISP_E_EXCEPTION;
  }
  return script::S_OK;
}

}  // namespace balvek::webview
