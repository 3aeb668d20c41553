#pragma once
// Inside of the JavaScriptCore binding (C API). Not for use outside webview.
#include <JavaScriptCore/JavaScript.h>

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "script/ArgumentBlock.h"
#include "script/Dispatch.h"
#include "script/Invoke.h"
#include "script/Ref.h"
#include "script/Variant.h"
#include "webview/ScriptContext.h"

// Weak references to script objects. The engine's library exports them, but
// the system's package installs only its public headers; the engine's own
// bindings use them for the same purpose as here. A reference reads as null
// once the collector has found its object unreachable, and reading it needs
// neither the engine's lock nor a call into script.
extern "C" {
typedef const struct OpaqueJSWeak* JSWeakRef;
JS_EXPORT JSWeakRef JSWeakCreate(JSContextGroupRef group, JSObjectRef object);
JS_EXPORT void JSWeakRelease(JSContextGroupRef group, JSWeakRef weak);
JS_EXPORT JSObjectRef JSWeakGetObject(JSWeakRef weak);
}

namespace balvek::webview {

class JsObjectDispatch;

// Lets what the garbage collector finalizes find its context later, or learn
// that the context has been closed.
struct ContextLink {
  ScriptContext::Impl* impl;
};

// Native data of a collected script object. Finalizers run inside garbage
// collection, where releasing script objects (whose destructors may touch
// script values) is not allowed, so the release waits for an idle.
class Finalized {
 public:
  explicit Finalized(std::shared_ptr<ContextLink> link) : link_(std::move(link)) {}
  virtual ~Finalized() = default;
  // Drops protections taken on script values; called only while the
  // context is still open, once.
  virtual void Unprotect(JSContextRef) {}
  ScriptContext::Impl* impl() const { return link_->impl; }

 private:
  std::shared_ptr<ContextLink> link_;
};

// From a finalizer: queues `data` for release on the next idle.
void DeferRelease(Finalized* data);
// Releases everything queued so far.
void FlushDeferredReleases();

// One run of native work inside the engine (see script::EngineRunner): what
// it runs, and what came of it.
struct RunnerFrame {
  const std::function<script::HRESULT()>* work = nullptr;
  bool ran = false;
  script::HRESULT status = script::S_OK;
  // Thrown by the work: carried past the engine's frames, rethrown outside.
  std::exception_ptr thrown;
  void Run();
};

struct ScriptContext::Impl {
  JSGlobalContextRef ctx = nullptr;
  std::shared_ptr<ContextLink> link;
  std::unordered_set<JsObjectDispatch*> pageObjects;
  // Native data holding protected script values; Close drops them, so that
  // nothing stays pinned when the page's context lives on without us.
  std::unordered_set<Finalized*> protecting;
  ExternalProvider externalProvider;
  JSObjectRef external = nullptr;  // protected once made
  ExceptionReporter reporter;

  // The script face last made for each native object, held weakly, so that
  // reading the same object twice gives the same script object while
  // nothing keeps a dropped one alive.
  struct Face {
    JSWeakRef weak = nullptr;
    const Finalized* data = nullptr;  // the face's native data, to tell faces apart
  };
  std::unordered_map<script::Dispatch*, Face> faces;
  // Called by a face's native data when it is released.
  void ForgetFace(script::Dispatch* object, const Finalized* data);

  explicit Impl(JSGlobalContextRef context);
  void Close();

  JSValueRef ToJs(const script::Variant& value);
  script::Variant FromJs(JSValueRef value);
  // Native object -> script; a page object gives back its own script value.
  JSValueRef Wrap(script::Dispatch* object);
  // The exception that carries a failing status into script.
  JSValueRef StatusError(script::HRESULT status, std::u16string_view member);
  ScriptError Describe(JSValueRef exception);
  void Report(JSValueRef exception);
  JSValueRef External();
  // Given to native functions so that call, apply and bind work on them.
  JSObjectRef FunctionPrototype();
  // Array as the context had it when it was made, before page script could
  // replace it; null when there was none.
  JSObjectRef IntrinsicArray() const { return arrayConstructor_; }
  // `work` as one call into the engine: the page functions it calls are
  // nested calls. Directly when the context is closed or the call fails.
  script::HRESULT RunInside(const std::function<script::HRESULT()>& work);
  // The run the runner function takes next; set by RunInside.
  RunnerFrame* runnerFrame = nullptr;

 private:
  JSObjectRef runner_ = nullptr;  // protected once made
  bool directInts_ = false;       // integers made and read without the engine
  JSObjectRef functionPrototype_ = nullptr;  // an intrinsic: lives with the global object
  JSObjectRef arrayConstructor_ = nullptr;  // protected
};

ScriptContext::Impl* ImplOf(JSContextRef ctx);

// Script strings <-> UTF-16
std::u16string ToU16(JSStringRef text);
JSStringRef MakeJsString(std::u16string_view text);
std::u16string ValueToU16(JSContextRef ctx, JSValueRef value);

// The script faces of native objects. A face holds as its own read-only
// properties the members it has read once for good (methods, and the
// object's fixed members); the engine reads those without calling out, and
// asks the native object, through a prototype that only this face has, for
// everything else.
JSObjectRef MakeNativeObject(ScriptContext::Impl& impl, script::Dispatch* object);
// Reads the fixed members (script::FixedMembers) of a face just made, once.
void KeepFixedMembers(ScriptContext::Impl& impl, JSObjectRef face);
script::Dispatch* NativeObjectOf(JSContextRef ctx, JSValueRef value);
// A script function that runs `function` (arguments in script order).
JSObjectRef MakeHostFunction(ScriptContext::Impl& impl, ScriptContext::NativeFunction function);
// The function whose call runs impl.runnerFrame; never seen by page script.
JSObjectRef MakeRunner(ScriptContext::Impl& impl);

// A page object as DispatchEx. Ids: named members from 1 up, array indices
// from kIndexBase up.
class JsObjectDispatch final : public script::DispatchEx, public script::ArrayMaker, public script::EngineRunner {
 public:
  static constexpr script::DISPID kIndexBase = 0x40000000;

  static script::Ref<JsObjectDispatch> Create(ScriptContext::Impl& impl, JSObjectRef object);

  JSObjectRef object() const { return object_; }
  bool BelongsTo(const ScriptContext::Impl* impl) const { return impl_ == impl; }
  // The page is gone: let go of the script value; every later call fails.
  void Detach();

  script::HRESULT GetIDsOfNames(const script::IID& riid, const char16_t* const* names, unsigned count,
                                script::LCID lcid, script::DISPID* ids) override;
  script::HRESULT Invoke(script::DISPID dispIdMember, const script::IID& riid, script::LCID lcid,
                         std::uint16_t wFlags, script::DispParams* pDispParams, script::Variant* pVarResult,
                         script::ExcepInfo* pExcepInfo, unsigned* puArgErr) override;
  script::HRESULT GetDispID(const char16_t* name, std::uint32_t grfdex, script::DISPID* id) override;
  script::HRESULT InvokeEx(script::DISPID id, script::LCID lcid, std::uint16_t wFlags, script::DispParams* pdp,
                           script::Variant* pvarRes, script::ExcepInfo* pei, void* pspCaller) override;

  script::HRESULT MakeArray(std::span<const script::Variant> elements, script::Variant* result) override;
  script::HRESULT RunInside(const std::function<script::HRESULT()>& work) override;

 private:
  JsObjectDispatch(ScriptContext::Impl& impl, JSObjectRef object);
  ~JsObjectDispatch() override;

  script::HRESULT IdOf(std::u16string_view name, bool ensure, script::DISPID* id);
  script::HRESULT Call(JSObjectRef function, JSObjectRef self, script::DispParams& params, script::Variant* result);
  // `value`, read by the name of `id`, as a function to call; null when it
  // is none.
  JSObjectRef FunctionOf(script::DISPID id, JSValueRef value);

  ScriptContext::Impl* impl_;
  JSObjectRef object_;
  std::vector<JSValueRef> keys_;  // id n is named by keys_[n - 1], protected
  // The function last called by each name, protected so that its address
  // is its own: the same value read again needs no questions to the engine.
  std::vector<JSObjectRef> functions_;
  std::unordered_map<std::u16string, script::DISPID> ids_;
};

}  // namespace balvek::webview
