/*
 * Bridges native script::Variant values and Dispatch objects to a JavaScriptCore global context,
 * either a fresh one or a page's own. Each Impl is registered in a map keyed by its global
 * context, so engine callbacks find their owner through ImplOf. Native objects get a JS face that
 * is cached through a weak reference, and page objects handed to native code are wrapped as
 * JsObjectDispatch. Finalized data passed to DeferRelease is released on a GLib idle callback or
 * at the next flush. Close lets go of everything the Impl protects, in order, before releasing the
 * context; after that most ScriptContext calls do nothing or return empty.
 */
#include "webview/ScriptContext.h"

#include <glib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <utility>
#include <unordered_map>

#include "platform/Text.h"
#include "webview/JsBinding.h"

namespace balvek::webview {

using script::Variant;

namespace {

// Maps each live global context to its Impl. Entries are added in the Impl constructor and removed
// in Close, so ImplOf returns null for a closed context.
std::unordered_map<JSGlobalContextRef, ScriptContext::Impl*>& Contexts() {
  static std::unordered_map<JSGlobalContextRef, ScriptContext::Impl*> contexts;
  return contexts;
}

std::vector<Finalized*>& Deferred() {
  static std::vector<Finalized*> deferred;
  return deferred;
}

// Id of the pending idle source, or zero when none is queued; DeferRelease keeps at most one
// pending at a time.
guint deferredIdle = 0;

// Integers as the engine encodes them in a value on 64-bit machines: the
// number tag over the 32 bits. Made and read this way they need no call
// into the engine, each of which takes the engine's lock (let go of inside
// every native callback). Used only when the context, made, found the
// engine encoding them so.
constexpr std::uint64_t kNumberTag = 0xfffe000000000000ull;

// Example: -1 becomes 0xfffe0000ffffffff, which is the tag ORed with the value's 32-bit
// two's-complement pattern.
JSValueRef EncodedInt(std::int32_t value) {
  return reinterpret_cast<JSValueRef>(static_cast<std::uintptr_t>(kNumberTag | static_cast<std::uint32_t>(value)));
}

// Any value whose tag bits are all set reads as an integer from its low 32 bits. EngineEncodesInts
// checks beforehand that no other kind of value carries them.
bool DecodedInt(JSValueRef value, std::int32_t* decoded) {
  const auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(value));
  if ((bits & kNumberTag) != kNumberTag) return false;
  *decoded = static_cast<std::int32_t>(static_cast<std::uint32_t>(bits));
  return true;
}

// Whether the engine makes and reads integers as EncodedInt does, and never
// takes another number or value for one.
bool EngineEncodesInts(JSContextRef ctx) {
  // Values narrower than 64 bits cannot hold the tag, so the direct path stays off.
  if (sizeof(JSValueRef) != sizeof(std::uint64_t)) return false;
  // Each sample, including both int32 extremes, must be made by the engine exactly as EncodedInt
  // makes it, and must read back to the same number both here and in the engine.
  for (const std::int32_t value : {0, 1, -1, 255, 25000, std::numeric_limits<std::int32_t>::min(),
                                   std::numeric_limits<std::int32_t>::max()}) {
    std::int32_t decoded = 0;
    if (JSValueMakeNumber(ctx, value) != EncodedInt(value) || !DecodedInt(EncodedInt(value), &decoded) ||
        decoded != value || JSValueToNumber(ctx, EncodedInt(value), nullptr) != value)
      return false;
  }
  std::int32_t decoded = 0;
  // Non-integral, negative-zero, out-of-range, NaN and infinite numbers must not carry the tag, or
  // FromJs would read them as wrong integers.
  for (const double other : {0.5, -0.0, 2147483648.0, -1e300, std::numeric_limits<double>::quiet_NaN(),
                             -std::numeric_limits<double>::infinity()})
    if (DecodedInt(JSValueMakeNumber(ctx, other), &decoded)) return false;
  // Non-number values must not carry the tag either.
  JSObjectRef object = JSObjectMake(ctx, nullptr, nullptr);
  return !DecodedInt(JSValueMakeUndefined(ctx), &decoded) && !DecodedInt(JSValueMakeNull(ctx), &decoded) &&
         !DecodedInt(JSValueMakeBoolean(ctx, true), &decoded) && !DecodedInt(object, &decoded);
}

std::string Utf8(std::u16string_view text) { return platform::Utf16ToUtf8(text); }

// Goes through UTF-16 so that MakeJsString can choose the one-byte form for ASCII text.
JSStringRef MakeJsString8(std::string_view text) { return MakeJsString(platform::Utf8ToUtf16(text)); }

// The key string is released right after use; an exception from the property read is not captured.
JSValueRef GetProperty(JSContextRef ctx, JSObjectRef object, const char* name) {
  JSStringRef key = JSStringCreateWithUTF8CString(name);
  JSValueRef value = JSObjectGetProperty(ctx, object, key, nullptr);
  JSStringRelease(key);
  return value;
}

void SetProperty(JSContextRef ctx, JSObjectRef object, const char* name, JSValueRef value) {
  JSStringRef key = JSStringCreateWithUTF8CString(name);
  JSObjectSetProperty(ctx, object, key, value, kJSPropertyAttributeNone, nullptr);
  JSStringRelease(key);
}

}  // namespace

// Queues the data and schedules one idle callback if none is pending. The callback clears the id
// before flushing, so a later DeferRelease schedules a fresh one.
void DeferRelease(Finalized* data) {
  Deferred().push_back(data);
  if (!deferredIdle) {
    deferredIdle = g_idle_add(
        [](gpointer) -> gboolean {
          deferredIdle = 0;
          FlushDeferredReleases();
          return G_SOURCE_REMOVE;
        },
        nullptr);
  }
}

void FlushDeferredReleases() {
  // Releasing one object may finalize nothing new (no collection runs here),
  // but a destructor may queue more through other paths: loop until empty.
  while (!Deferred().empty()) {
    std::vector<Finalized*> batch;
    // Swapping the queue out means anything queued while this batch is deleted lands in a new
    // vector, which the next pass picks up.
    batch.swap(Deferred());
    for (Finalized* data : batch) {
      // When impl() is null there is no context to unprotect in, so the data is only deleted.
      if (ScriptContext::Impl* impl = data->impl()) data->Unprotect(impl->ctx);
      delete data;
    }
  }
}

std::u16string ToU16(JSStringRef text) {
  // Copies the characters, so the result outlives the JSStringRef.
  const JSChar* chars = JSStringGetCharactersPtr(text);
  return std::u16string(reinterpret_cast<const char16_t*>(chars), JSStringGetLength(text));
}

JSStringRef MakeJsString(std::u16string_view text) {
  // The engine keeps a string made from UTF-16 at two bytes a character, one
  // made from ASCII at one: half the memory for the cache's keys and values,
  // record and player names and most texts a page is handed.
  const bool ascii = std::all_of(text.begin(), text.end(), [](char16_t c) { return c != 0 && c < 0x80; });
  if (ascii) return JSStringCreateWithUTF8CString(std::string(text.begin(), text.end()).c_str());
  return JSStringCreateWithCharacters(reinterpret_cast<const JSChar*>(text.data()), text.size());
}

std::u16string ValueToU16(JSContextRef ctx, JSValueRef value) {
  JSStringRef text = JSValueToStringCopy(ctx, value, nullptr);
  // When the conversion throws, no string comes back and the result is empty; the exception is not
  // kept.
  if (!text) return {};
  std::u16string result = ToU16(text);
  JSStringRelease(text);
  return result;
}

// Looks up by the global context, so any JSContextRef handed to a callback finds its owner.
// Returns null once the context is closed.
ScriptContext::Impl* ImplOf(JSContextRef ctx) {
  const auto it = Contexts().find(JSContextGetGlobalContext(ctx));
  return it == Contexts().end() ? nullptr : it->second;
}

// Registers itself first. It then probes the integer fast path once for this context, and keeps
// the global Array constructor protected until Close, when one exists.
ScriptContext::Impl::Impl(JSGlobalContextRef context)
    : ctx(context), link(std::make_shared<ContextLink>(ContextLink{this})) {
  Contexts()[ctx] = this;
  directInts_ = EngineEncodesInts(ctx);
  JSValueRef array = GetProperty(ctx, JSContextGetGlobalObject(ctx), "Array");
  if (array && JSValueIsObject(ctx, array)) {
    arrayConstructor_ = JSValueToObject(ctx, array, nullptr);
    JSValueProtect(ctx, arrayConstructor_);
  }
}

// A second call finds ctx null and returns. Page objects and protected values are let go while the
// context still exists; only then is the context released, and the final flush handles data
// finalized by that release.
void ScriptContext::Impl::Close() {
  if (!ctx) return;
  // Page objects held by native code must not pin the page any longer.
  for (JsObjectDispatch* object : std::unordered_set<JsObjectDispatch*>(pageObjects)) object->Detach();
  pageObjects.clear();
  if (external) JSValueUnprotect(ctx, external);
  external = nullptr;
  externalProvider = nullptr;
  // Flushed while the link still points here, so queued data unprotects itself in this context.
  FlushDeferredReleases();
  for (Finalized* data : std::unordered_set<Finalized*>(protecting)) data->Unprotect(ctx);
  protecting.clear();
  for (const auto& [object, face] : faces) JSWeakRelease(JSContextGetGroup(ctx), face.weak);
  faces.clear();
  if (arrayConstructor_) JSValueUnprotect(ctx, arrayConstructor_);
  arrayConstructor_ = nullptr;
  if (runner_) JSValueUnprotect(ctx, runner_);
  runner_ = nullptr;
  // Clears the shared link's pointer, so anything still holding the link sees no Impl.
  link->impl = nullptr;
  Contexts().erase(ctx);
  JSGlobalContextRelease(ctx);
  ctx = nullptr;
  // Objects finalized while the context went down release their native side.
  FlushDeferredReleases();
}

// Types not handled here become undefined. A VT_DISPATCH holding no object becomes null rather
// than a face.
JSValueRef ScriptContext::Impl::ToJs(const Variant& value) {
  switch (value.vt()) {
    case script::VT_I4: return directInts_ ? EncodedInt(value.i4()) : JSValueMakeNumber(ctx, value.i4());
    case script::VT_R8: return JSValueMakeNumber(ctx, value.r8());
    case script::VT_BOOL: return JSValueMakeBoolean(ctx, value.boolVal() != script::VARIANT_FALSE);
    case script::VT_NULL: return JSValueMakeNull(ctx);
    case script::VT_BSTR: {
      JSStringRef text = MakeJsString(value.bstr().View());
      JSValueRef result = JSValueMakeString(ctx, text);
      JSStringRelease(text);
      return result;
    }
    case script::VT_DISPATCH: return value.dispatch() ? Wrap(value.dispatch()) : JSValueMakeNull(ctx);
    default: return JSValueMakeUndefined(ctx);
  }
}

Variant ScriptContext::Impl::FromJs(JSValueRef value) {
  // Tried first because it needs no engine call; any other value falls through to the engine's
  // type test.
  if (std::int32_t number = 0; directInts_ && DecodedInt(value, &number)) return Variant::I4(number);
  switch (JSValueGetType(ctx, value)) {
    case kJSTypeNumber: {
      const double number = JSValueToNumber(ctx, value, nullptr);
      // Example: 3.0 becomes I4 3, while 3.5 and 2147483648.0 stay R8. NaN fails the range tests
      // and stays R8, and -0.0 passes them and becomes I4 0.
      if (number >= std::numeric_limits<std::int32_t>::min() && number <= std::numeric_limits<std::int32_t>::max() &&
          std::trunc(number) == number)
        return Variant::I4(static_cast<std::int32_t>(number));
      return Variant::R8(number);
    }
    case kJSTypeString: return Variant::String(ValueToU16(ctx, value));
    case kJSTypeBoolean: return Variant::Bool(JSValueToBoolean(ctx, value));
    case kJSTypeNull: return Variant::Null();
    case kJSTypeObject: {
      // If NativeObjectOf finds a native Dispatch behind the value, that Dispatch is passed back
      // as is. Any other object is wrapped in a JsObjectDispatch over this context.
      if (script::Dispatch* native = NativeObjectOf(ctx, value)) return Variant::Object(native);
      JSObjectRef object = JSValueToObject(ctx, value, nullptr);
      return Variant::Object(script::Ref<script::Dispatch>(JsObjectDispatch::Create(*this, object)));
    }
    // Undefined, and any type not listed, becomes an empty Variant.
    default: return Variant();
  }
}

JSValueRef ScriptContext::Impl::Wrap(script::Dispatch* object) {
  // A page object of this context never gets a face, so the faces are
  // looked at first: they are what script reads most.
  const auto known = faces.find(object);
  if (known != faces.end())
    if (JSObjectRef alive = JSWeakGetObject(known->second.weak)) return alive;
  // A page object of this context is given back as its own JS object, so script sees the very
  // object it passed out.
  if (auto* page = dynamic_cast<JsObjectDispatch*>(object); page && page->BelongsTo(this) && page->object())
    return page->object();
  JSObjectRef face = MakeNativeObject(*this, object);
  // Only a weak reference is held, so the face can be collected while native code still has the
  // object; the next Wrap then makes a new face.
  const JSWeakRef weak = JSWeakCreate(JSContextGetGroup(ctx), face);
  if (known != faces.end()) {
    JSWeakRelease(JSContextGetGroup(ctx), known->second.weak);
    // The Finalized pointer marks which face the entry belongs to, so a ForgetFace from an older
    // face leaves this one alone.
    known->second = Face{weak, static_cast<const Finalized*>(JSObjectGetPrivate(face))};
  } else {
    faces.emplace(object, Face{weak, static_cast<const Finalized*>(JSObjectGetPrivate(face))});
  }
  // Known as this object's face first, so that a fixed member that leads
  // back to the object finds it.
  KeepFixedMembers(*this, face);
  return face;
}

// Called with the data of a face that is going away; it drops the entry only while that face still
// owns it.
void ScriptContext::Impl::ForgetFace(script::Dispatch* object, const Finalized* data) {
  const auto known = faces.find(object);
  if (known == faces.end() || known->second.data != data) return;  // a newer face took its place
  JSWeakRelease(JSContextGetGroup(ctx), known->second.weak);
  faces.erase(known);
}

// Runs work from inside a script call to the runner function made by MakeRunner. The frame tells
// the runner what to do and carries back its status or exception. runnerFrame is saved and
// restored, so each nested call sees its own frame. Without a context, the work is run directly.
script::HRESULT ScriptContext::Impl::RunInside(const std::function<script::HRESULT()>& work) {
  if (!ctx) return work();
  if (!runner_) {
    runner_ = MakeRunner(*this);
    JSValueProtect(ctx, runner_);
  }
  RunnerFrame frame;
  frame.work = &work;
  RunnerFrame* const outer = std::exchange(runnerFrame, &frame);
  // Page script run by the work may close this context: the call keeps it.
  JSGlobalContextRef context = JSGlobalContextRetain(ctx);
  JSValueRef exception = nullptr;
  JSObjectCallAsFunction(context, runner_, nullptr, 0, nullptr, &exception);
  // Releases the retain only after the call returns, so the context outlives anything the work
  // closed.
  JSGlobalContextRelease(context);
  runnerFrame = outer;
  // If the runner never ran the work, the work is run directly, so it still happens once.
  if (!frame.ran) return work();
  if (frame.thrown) std::rethrow_exception(frame.thrown);
  return frame.status;
}

// Example: status 0x1234 for member "Save" gives the message "Save failed: 0x00001234", and an
// empty member gives "call failed: 0x00001234". The Error's number property holds the status.
JSValueRef ScriptContext::Impl::StatusError(script::HRESULT status, std::u16string_view member) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(status));
  const std::string message = (member.empty() ? std::string("call") : Utf8(member)) + " failed: " + hex;
  JSStringRef text = MakeJsString8(message);
  JSValueRef argument = JSValueMakeString(ctx, text);
  JSStringRelease(text);
  JSObjectRef error = JSObjectMakeError(ctx, 1, &argument, nullptr);
  SetProperty(ctx, error, "number", JSValueMakeNumber(ctx, status));
  return error;
}

// The message is the exception's string form. The line and source come only from an object's line
// and sourceURL properties, and are otherwise left unset here.
ScriptError ScriptContext::Impl::Describe(JSValueRef exception) {
  ScriptError error;
  error.message = Utf8(ValueToU16(ctx, exception));
  if (JSObjectRef object = JSValueIsObject(ctx, exception) ? JSValueToObject(ctx, exception, nullptr) : nullptr) {
    JSValueRef lineValue = GetProperty(ctx, object, "line");
    if (lineValue && JSValueIsNumber(ctx, lineValue))
      error.line = static_cast<int>(JSValueToNumber(ctx, lineValue, nullptr));
    JSValueRef urlValue = GetProperty(ctx, object, "sourceURL");
    if (urlValue && JSValueIsString(ctx, urlValue)) error.source = Utf8(ValueToU16(ctx, urlValue));
  }
  return error;
}

void ScriptContext::Impl::Report(JSValueRef exception) {
  if (reporter) reporter(Describe(exception));
}

// Asks the provider on first read, then keeps the wrapped object protected until Close. A provider
// that returns null leaves external unset, so script sees undefined and the next read asks again.
JSValueRef ScriptContext::Impl::External() {
  if (!external && externalProvider) {
    const script::Ref<script::Dispatch> made = externalProvider();
    if (made) {
      external = JSValueToObject(ctx, Wrap(made.get()), nullptr);
      JSValueProtect(ctx, external);
    }
  }
  return external ? external : JSValueMakeUndefined(ctx);
}

// Obtained once, by making a callback function and reading its prototype, then cached.
JSObjectRef ScriptContext::Impl::FunctionPrototype() {
  if (!functionPrototype_) {
    JSObjectRef any = JSObjectMakeFunctionWithCallback(ctx, nullptr, nullptr);
    functionPrototype_ = JSValueToObject(ctx, JSObjectGetPrototype(ctx, any), nullptr);
  }
  return functionPrototype_;
}

ScriptContext::ScriptContext() : impl_(std::make_unique<Impl>(JSGlobalContextCreate(nullptr))) {
  // The global object is the page's window.
  JSObjectRef global = JSContextGetGlobalObject(impl_->ctx);
  SetProperty(impl_->ctx, global, "window", global);
}

// Shares the page's context by retaining it; Close releases that retain.
ScriptContext::ScriptContext(OpaqueJSContext* page) : impl_(std::make_unique<Impl>(JSGlobalContextRetain(page))) {}

ScriptContext::~ScriptContext() { impl_->Close(); }

void ScriptContext::Close() { impl_->Close(); }

OpaqueJSContext* ScriptContext::context() const { return impl_->ctx; }

// Each call makes a new wrapper over the global object; returns null once the context is closed.
script::Ref<script::Dispatch> ScriptContext::GlobalObject() {
  if (!impl_->ctx) return nullptr;
  return script::Ref<script::Dispatch>(JsObjectDispatch::Create(*impl_, JSContextGetGlobalObject(impl_->ctx)));
}

// Defines window.external through Object.defineProperty with a configurable getter, so it can be
// redefined later. The getter finds its Impl through ImplOf and yields undefined once the context
// is closed. If defineProperty cannot be found, nothing is defined, but the provider is still
// stored.
void ScriptContext::SetExternalProvider(ExternalProvider provider) {
  Impl& impl = *impl_;
  if (!impl.ctx) return;
  impl.externalProvider = std::move(provider);
  JSContextRef ctx = impl.ctx;
  // window.external as a getter, so the object is asked for on first use.
  JSObjectRef getter = JSObjectMakeFunctionWithCallback(
      ctx, nullptr, [](JSContextRef c, JSObjectRef, JSObjectRef, size_t, const JSValueRef[], JSValueRef*) {
        Impl* owner = ImplOf(c);
        return owner ? owner->External() : JSValueMakeUndefined(c);
      });
  JSObjectRef descriptor = JSObjectMake(ctx, nullptr, nullptr);
  SetProperty(ctx, descriptor, "get", getter);
  SetProperty(ctx, descriptor, "configurable", JSValueMakeBoolean(ctx, true));
  JSObjectRef global = JSContextGetGlobalObject(ctx);
  JSObjectRef object = JSValueToObject(ctx, GetProperty(ctx, global, "Object"), nullptr);
  JSValueRef define = object ? GetProperty(ctx, object, "defineProperty") : nullptr;
  JSStringRef name = JSStringCreateWithUTF8CString("external");
  const JSValueRef arguments[] = {global, JSValueMakeString(ctx, name), descriptor};
  JSStringRelease(name);
  if (define && JSValueIsObject(ctx, define))
    JSObjectCallAsFunction(ctx, JSValueToObject(ctx, define, nullptr), object, 3, arguments, nullptr);
}

void ScriptContext::SetGlobal(std::u16string_view name, const Variant& value) {
  if (!impl_->ctx) return;
  // A Variant type that ToJs does not handle is stored as undefined.
  JSStringRef key = MakeJsString(name);
  JSObjectSetProperty(impl_->ctx, JSContextGetGlobalObject(impl_->ctx), key, impl_->ToJs(value),
                      kJSPropertyAttributeNone, nullptr);
  JSStringRelease(key);
}

void ScriptContext::DefineFunction(std::u16string_view name, NativeFunction function) {
  if (!impl_->ctx) return;
  JSStringRef key = MakeJsString(name);
  // Defined as non-enumerable, so it does not show up when script enumerates window.
  JSObjectSetProperty(impl_->ctx, JSContextGetGlobalObject(impl_->ctx), key,
                      MakeHostFunction(*impl_, std::move(function)), kJSPropertyAttributeDontEnum, nullptr);
  JSStringRelease(key);
}

std::optional<ScriptError> ScriptContext::Evaluate(std::string_view source, std::string_view sourceUrl) {
  // A closed context reports an error instead of running.
  if (!impl_->ctx) return ScriptError{"the page is gone", std::string(sourceUrl), 0};
  JSStringRef script = MakeJsString8(source);
  JSStringRef url = MakeJsString8(sourceUrl);
  JSValueRef exception = nullptr;
  // The script's first line is numbered 1, and its result value is discarded.
  JSEvaluateScript(impl_->ctx, script, nullptr, url, 1, &exception);
  JSStringRelease(script);
  JSStringRelease(url);
  if (!exception) return std::nullopt;
  return impl_->Describe(exception);
}

std::u16string ScriptContext::ToText(const Variant& value) {
  // A string is its own text: no script string is made for it.
  if (value.Is(script::VT_BSTR)) return std::u16string(value.bstr().View());
  // Other values are converted with the engine's own string rules; without a context the text is
  // empty.
  return impl_->ctx ? ValueToU16(impl_->ctx, impl_->ToJs(value)) : std::u16string();
}

void ScriptContext::SetExceptionReporter(ExceptionReporter reporter) { impl_->reporter = std::move(reporter); }

}  // namespace balvek::webview
