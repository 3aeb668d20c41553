// Native script objects as page script sees them: a JS class whose property
// reads and calls go through GetIDsOfNames and Invoke.
#include <array>
#include <string_view>
#include <utility>
#include <vector>

#include "script/FunctionObject.h"
#include "webview/JsBinding.h"

namespace balvek::webview {

using script::DispParams;
using script::Variant;

namespace {

// Reads and calls from script pass both flags, as script engines do for a
// call whose value is used.
constexpr std::uint16_t kCallFlags = script::DISPATCH_METHOD | script::DISPATCH_PROPERTYGET;

// A property name as the engine passes it, without a copy.
std::u16string_view NameOf(JSStringRef name) {
  return {reinterpret_cast<const char16_t*>(JSStringGetCharactersPtr(name)), JSStringGetLength(name)};
}

// The arguments of a call from script as an argument block (reverse order),
// on the stack for the few arguments that calls take.
class ScriptArguments {
 public:
  ScriptArguments(ScriptContext::Impl& impl, std::size_t argc, const JSValueRef argv[]) {
    Variant* values = onStack_.data();
    if (argc > onStack_.size()) {
      onHeap_.resize(argc);
      values = onHeap_.data();
    }
    for (std::size_t i = 0; i < argc; ++i) values[argc - 1 - i] = impl.FromJs(argv[i]);
    params_ = DispParams{argc ? values : nullptr, nullptr, static_cast<unsigned>(argc), 0};
  }
  DispParams& params() { return params_; }

 private:
  std::array<Variant, 6> onStack_;
  std::vector<Variant> onHeap_;
  DispParams params_;
};

struct NativeObject final : Finalized {
  NativeObject(std::shared_ptr<ContextLink> link, script::Dispatch* dispatch)
      : Finalized(std::move(link)), object(dispatch) {}
  ~NativeObject() override {
    if (ScriptContext::Impl* owner = impl()) {
      owner->protecting.erase(this);
      owner->ForgetFace(object.get(), this);
    }
  }
  void Unprotect(JSContextRef ctx) override;
  script::Ref<script::Dispatch> object;
  // Methods read so far, so that reading one twice gives the same function;
  // an object has a handful, so a list is the quickest to search.
  std::vector<std::pair<std::u16string, JSObjectRef>> methods;
  JSObjectRef MethodNamed(std::u16string_view name) const {
    for (const auto& [known, method] : methods)
      if (known == name) return method;
    return nullptr;
  }
};

// A method read from a native object. Called as a method of that object it
// invokes the member itself, so a failing status reaches script; called any
// other way it is the function object the read produced, which answers S_OK.
struct MethodFunction final : Finalized {
  MethodFunction(std::shared_ptr<ContextLink> link, script::Dispatch* ownerObject, script::DISPID memberId,
                 script::Dispatch* functionObject, std::u16string memberName)
      : Finalized(std::move(link)),
        owner(ownerObject),
        id(memberId),
        function(functionObject),
        name(std::move(memberName)) {}
  script::Ref<script::Dispatch> owner;
  script::DISPID id;
  script::Ref<script::Dispatch> function;
  std::u16string name;
  // The face it was read from while that face lives: a call with it as
  // `this` needs no further check.
  const NativeObject* face = nullptr;
};

void NativeObject::Unprotect(JSContextRef ctx) {
  for (auto& [name, function] : methods) {
    // The method may outlive this face, and other native data may take
    // this address later.
    static_cast<MethodFunction*>(JSObjectGetPrivate(function))->face = nullptr;
    JSValueUnprotect(ctx, function);
  }
  methods.clear();
  if (ScriptContext::Impl* owner = impl()) owner->protecting.erase(this);
}

// The prototype of one face, which only that face has: the engine asks it
// for every name the face does not hold itself.
struct Lookup final : Finalized {
  Lookup(std::shared_ptr<ContextLink> link, JSWeakRef faceRef) : Finalized(std::move(link)), face(faceRef) {}
  ~Lookup() override {
    if (ScriptContext::Impl* owner = impl()) owner->protecting.erase(this);
  }
  void Unprotect(JSContextRef ctx) override {
    if (face) JSWeakRelease(JSContextGetGroup(ctx), face);
    face = nullptr;
    if (ScriptContext::Impl* owner = impl()) owner->protecting.erase(this);
  }
  JSWeakRef face;  // held weakly: the face holds its lookup, not the reverse
  bool defining = false;  // a property is being put on the face
};

struct HostFunction final : Finalized {
  HostFunction(std::shared_ptr<ContextLink> link, ScriptContext::NativeFunction f)
      : Finalized(std::move(link)), function(std::move(f)) {}
  ScriptContext::NativeFunction function;
};

// Names that script engines and libraries look up on any object by
// themselves; they keep their ordinary meaning so that String(object) and
// JSON.stringify(object) work and a native object is not taken for a promise.
bool IsProbeName(std::u16string_view name) {
  static constexpr std::array<std::u16string_view, 10> kProbes = {
      u"toString", u"valueOf",       u"toJSON",        u"then",           u"toLocaleString",
      u"constructor", u"hasOwnProperty", u"isPrototypeOf", u"propertyIsEnumerable", u"__proto__"};
  for (std::u16string_view probe : kProbes)
    if (name == probe) return true;
  return name.starts_with(u"Symbol.") || name.starts_with(u"Symbol(") || name.starts_with(u"@@");
}

void Finalize(JSObjectRef object) {
  if (auto* data = static_cast<Finalized*>(JSObjectGetPrivate(object))) DeferRelease(data);
}

JSValueRef Fail(ScriptContext::Impl& impl, script::HRESULT status, std::u16string_view member, JSValueRef* exception) {
  if (exception) *exception = impl.StatusError(status, member);
  return JSValueMakeUndefined(impl.ctx);
}

JSClassRef FaceClass();
JSClassRef MethodClass();

constexpr JSPropertyAttributes kKeptAttributes =
    kJSPropertyAttributeReadOnly | kJSPropertyAttributeDontEnum | kJSPropertyAttributeDontDelete;

// A value put on a face as its own read-only property. The put asks first
// whether the name exists, which the lookup must not answer.
void KeepOnFace(JSContextRef ctx, JSObjectRef face, Lookup& lookup, JSStringRef name, JSValueRef value) {
  lookup.defining = true;
  JSObjectSetProperty(ctx, face, name, value, kKeptAttributes, nullptr);
  lookup.defining = false;
}

// A read of a native object's member. A method read once is kept (reading
// it again gives the same function); with a lookup it also becomes the
// face's own property, which the engine then reads by itself.
JSValueRef ReadMember(ScriptContext::Impl& impl, NativeObject& data, JSStringRef propertyName, JSValueRef* exception,
                      JSObjectRef face, Lookup* lookup) {
  const std::u16string_view view = NameOf(propertyName);
  if (JSObjectRef cached = data.MethodNamed(view)) return cached;
  if (IsProbeName(view)) return nullptr;

  std::u16string name(view);
  const char16_t* names[] = {name.c_str()};
  script::DISPID id = script::DISPID_UNKNOWN;
  if (script::Failed(data.object->GetIDsOfNames(script::IID_NULL, names, 1, script::LOCALE_USER_DEFAULT, &id)))
    return nullptr;
  DispParams none;
  Variant value;
  const script::HRESULT status = data.object->Invoke(id, script::IID_NULL, script::LOCALE_USER_DEFAULT,
                                                     script::DISPATCH_PROPERTYGET, &none, &value, nullptr, nullptr);
  if (status == script::DISP_E_MEMBERNOTFOUND || status == script::DISP_E_UNKNOWNNAME) return nullptr;
  if (script::Failed(status)) return Fail(impl, status, name, exception);

  if (auto* function = dynamic_cast<script::CFunctionObject*>(value.dispatch())) {
    JSContextRef ctx = impl.ctx;
    auto* made = new MethodFunction(impl.link, data.object.get(), id, function, name);
    made->face = &data;
    JSObjectRef method = JSObjectMake(ctx, MethodClass(), made);
    JSObjectSetPrototype(ctx, method, impl.FunctionPrototype());
    JSValueProtect(ctx, method);
    data.methods.emplace_back(std::move(name), method);
    impl.protecting.insert(&data);
    if (lookup) KeepOnFace(ctx, face, *lookup, propertyName, method);
    return method;
  }
  return impl.ToJs(value);
}

// Reads that reach a face's lookup: every member but those the face holds.
JSValueRef GetLookupProperty(JSContextRef, JSObjectRef object, JSStringRef propertyName, JSValueRef* exception) {
  auto* lookup = static_cast<Lookup*>(JSObjectGetPrivate(object));
  ScriptContext::Impl* impl = lookup && !lookup->defining ? lookup->impl() : nullptr;
  JSObjectRef face = impl && lookup->face ? JSWeakGetObject(lookup->face) : nullptr;
  auto* data = face ? static_cast<NativeObject*>(JSObjectGetPrivate(face)) : nullptr;
  if (!data) return nullptr;
  return ReadMember(*impl, *data, propertyName, exception, face, lookup);
}

// Reads of a function object handed over as a value.
JSValueRef GetCallableProperty(JSContextRef, JSObjectRef object, JSStringRef propertyName, JSValueRef* exception) {
  auto* data = static_cast<NativeObject*>(JSObjectGetPrivate(object));
  ScriptContext::Impl* impl = data ? data->impl() : nullptr;
  if (!impl) return nullptr;
  return ReadMember(*impl, *data, propertyName, exception, nullptr, nullptr);
}

// A name read from a method: the function's own members (call, apply, ...)
// keep their meaning; any other name is asked of the function object, which
// knows none and says so in the log.
JSValueRef GetMethodProperty(JSContextRef, JSObjectRef object, JSStringRef propertyName, JSValueRef*) {
  static constexpr std::array<std::u16string_view, 8> kFunctionMembers = {
      u"call", u"apply", u"bind", u"length", u"name", u"prototype", u"arguments", u"caller"};
  auto* method = static_cast<MethodFunction*>(JSObjectGetPrivate(object));
  const std::u16string_view view = NameOf(propertyName);
  if (!method || IsProbeName(view)) return nullptr;
  for (std::u16string_view member : kFunctionMembers)
    if (view == member) return nullptr;
  const std::u16string name(view);
  const char16_t* names[] = {name.c_str()};
  script::DISPID id = script::DISPID_UNKNOWN;
  method->function->GetIDsOfNames(script::IID_NULL, names, 1, script::LOCALE_USER_DEFAULT, &id);
  return nullptr;
}

bool SetNativeProperty(JSContextRef, JSObjectRef object, JSStringRef propertyName, JSValueRef value,
                       JSValueRef* exception) {
  auto* data = static_cast<NativeObject*>(JSObjectGetPrivate(object));
  ScriptContext::Impl* impl = data ? data->impl() : nullptr;
  if (!impl) return false;
  const std::u16string name = ToU16(propertyName);
  if (IsProbeName(name)) return false;
  const char16_t* names[] = {name.c_str()};
  script::DISPID id = script::DISPID_UNKNOWN;
  if (script::Failed(data->object->GetIDsOfNames(script::IID_NULL, names, 1, script::LOCALE_USER_DEFAULT, &id)))
    return false;
  Variant argument = impl->FromJs(value);
  script::DISPID named = script::DISPID_PROPERTYPUT;
  DispParams params{&argument, &named, 1, 1};
  const script::HRESULT status = data->object->Invoke(id, script::IID_NULL, script::LOCALE_USER_DEFAULT,
                                                      script::DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr);
  if (script::Failed(status)) Fail(*impl, status, name, exception);
  return true;
}

JSValueRef CallInvoke(ScriptContext::Impl& impl, script::Dispatch& target, script::DISPID id, std::u16string_view name,
                      size_t argc, const JSValueRef argv[], JSValueRef* exception) {
  ScriptArguments arguments(impl, argc, argv);
  Variant result;
  const script::HRESULT status = target.Invoke(id, script::IID_NULL, script::LOCALE_USER_DEFAULT, kCallFlags,
                                               &arguments.params(), &result, nullptr, nullptr);
  if (script::Failed(status)) return Fail(impl, status, name, exception);
  return impl.ToJs(result);
}

JSValueRef CallNativeObject(JSContextRef ctx, JSObjectRef function, JSObjectRef, size_t argc, const JSValueRef argv[],
                            JSValueRef* exception) {
  auto* data = static_cast<NativeObject*>(JSObjectGetPrivate(function));
  ScriptContext::Impl* impl = data ? data->impl() : nullptr;
  if (!impl) return JSValueMakeUndefined(ctx);
  return CallInvoke(*impl, *data->object, script::DISPID_VALUE, u"", argc, argv, exception);
}

JSValueRef CallMethod(JSContextRef ctx, JSObjectRef function, JSObjectRef thisObject, size_t argc,
                      const JSValueRef argv[], JSValueRef* exception) {
  auto* method = static_cast<MethodFunction*>(JSObjectGetPrivate(function));
  ScriptContext::Impl* impl = method ? method->impl() : nullptr;
  if (!impl) return JSValueMakeUndefined(ctx);
  // Called as a method of its owner: of the face it was read from, or of
  // another face of the same object.
  const bool ofOwner =
      thisObject && (JSObjectGetPrivate(thisObject) == method->face ||
                     (JSValueIsObjectOfClass(ctx, thisObject, FaceClass()) &&
                      static_cast<NativeObject*>(JSObjectGetPrivate(thisObject))->object == method->owner));
  if (ofOwner) return CallInvoke(*impl, *method->owner, method->id, method->name, argc, argv, exception);
  return CallInvoke(*impl, *method->function, script::DISPID_VALUE, method->name, argc, argv, exception);
}

JSValueRef CallHost(JSContextRef ctx, JSObjectRef function, JSObjectRef, size_t argc, const JSValueRef argv[],
                    JSValueRef* exception) {
  ScriptContext::Impl* impl = ImplOf(ctx);
  auto* host = static_cast<HostFunction*>(JSObjectGetPrivate(function));
  if (!impl || !host) return JSValueMakeUndefined(ctx);
  std::vector<Variant> arguments;
  arguments.reserve(argc);
  for (size_t i = 0; i < argc; ++i) arguments.push_back(impl->FromJs(argv[i]));
  Variant result;
  const script::HRESULT status = host->function(arguments, &result);
  if (script::Failed(status)) return Fail(*impl, status, u"", exception);
  return impl->ToJs(result);
}

JSValueRef CallRunner(JSContextRef ctx, JSObjectRef function, JSObjectRef, size_t, const JSValueRef[], JSValueRef*) {
  auto* data = static_cast<Finalized*>(JSObjectGetPrivate(function));
  ScriptContext::Impl* impl = data ? data->impl() : nullptr;
  if (impl && impl->runnerFrame) std::exchange(impl->runnerFrame, nullptr)->Run();
  return JSValueMakeUndefined(ctx);
}

JSClassRef MakeClass(const char* name, JSObjectCallAsFunctionCallback call, JSObjectGetPropertyCallback get,
                     JSObjectSetPropertyCallback set) {
  JSClassDefinition definition = kJSClassDefinitionEmpty;
  definition.className = name;
  definition.finalize = Finalize;
  definition.callAsFunction = call;
  definition.getProperty = get;
  definition.setProperty = set;
  return JSClassCreate(&definition);
}

// A face has no getProperty of its own: what it holds is read by the
// engine alone, the rest falls through to its lookup.
JSClassRef FaceClass() {
  static JSClassRef cls = MakeClass("Object", nullptr, nullptr, SetNativeProperty);
  return cls;
}

JSClassRef LookupClass() {
  static JSClassRef cls = MakeClass("Object", nullptr, GetLookupProperty, nullptr);
  return cls;
}

// Function objects handed over as values: callable, and typeof "function".
JSClassRef CallableClass() {
  static JSClassRef cls = MakeClass("Function", CallNativeObject, GetCallableProperty, SetNativeProperty);
  return cls;
}

JSClassRef MethodClass() {
  static JSClassRef cls = MakeClass("Function", CallMethod, GetMethodProperty, nullptr);
  return cls;
}

JSClassRef HostClass() {
  static JSClassRef cls = MakeClass("Function", CallHost, nullptr, nullptr);
  return cls;
}

JSClassRef RunnerClass() {
  static JSClassRef cls = MakeClass("Function", CallRunner, nullptr, nullptr);
  return cls;
}

}  // namespace

void RunnerFrame::Run() {
  ran = true;
  try {
    status = (*work)();
  } catch (...) {
    thrown = std::current_exception();
  }
}

JSObjectRef MakeRunner(ScriptContext::Impl& impl) {
  return JSObjectMake(impl.ctx, RunnerClass(), new Finalized(impl.link));
}

JSObjectRef MakeNativeObject(ScriptContext::Impl& impl, script::Dispatch* object) {
  if (dynamic_cast<script::CFunctionObject*>(object)) {
    JSObjectRef function = JSObjectMake(impl.ctx, CallableClass(), new NativeObject(impl.link, object));
    JSObjectSetPrototype(impl.ctx, function, impl.FunctionPrototype());
    return function;
  }
  JSContextRef ctx = impl.ctx;
  JSObjectRef face = JSObjectMake(ctx, FaceClass(), new NativeObject(impl.link, object));
  auto* lookup = new Lookup(impl.link, JSWeakCreate(JSContextGetGroup(ctx), face));
  impl.protecting.insert(lookup);
  JSObjectSetPrototype(ctx, face, JSObjectMake(ctx, LookupClass(), lookup));
  return face;
}

void KeepFixedMembers(ScriptContext::Impl& impl, JSObjectRef face) {
  JSContextRef ctx = impl.ctx;
  auto* data = static_cast<NativeObject*>(JSObjectGetPrivate(face));
  auto* fixed = data ? dynamic_cast<script::FixedMembers*>(data->object.get()) : nullptr;
  if (!fixed) return;
  JSObjectRef lookupObject = JSValueToObject(ctx, JSObjectGetPrototype(ctx, face), nullptr);
  auto* lookup = lookupObject ? static_cast<Lookup*>(JSObjectGetPrivate(lookupObject)) : nullptr;
  if (!lookup) return;
  for (std::u16string_view member : fixed->FixedMemberNames()) {
    const std::u16string name(member);
    const char16_t* names[] = {name.c_str()};
    script::DISPID id = script::DISPID_UNKNOWN;
    if (script::Failed(data->object->GetIDsOfNames(script::IID_NULL, names, 1, script::LOCALE_USER_DEFAULT, &id)))
      continue;
    DispParams none;
    Variant value;
    if (data->object->Invoke(id, script::IID_NULL, script::LOCALE_USER_DEFAULT, script::DISPATCH_PROPERTYGET, &none,
                             &value, nullptr, nullptr) != script::S_OK)
      continue;
    JSStringRef key = MakeJsString(name);
    KeepOnFace(ctx, face, *lookup, key, impl.ToJs(value));
    JSStringRelease(key);
  }
}

script::Dispatch* NativeObjectOf(JSContextRef ctx, JSValueRef value) {
  if (JSValueIsObjectOfClass(ctx, value, FaceClass()) || JSValueIsObjectOfClass(ctx, value, CallableClass())) {
    auto* data = static_cast<NativeObject*>(JSObjectGetPrivate(JSValueToObject(ctx, value, nullptr)));
    return data ? data->object.get() : nullptr;
  }
  if (JSValueIsObjectOfClass(ctx, value, MethodClass())) {
    auto* data = static_cast<MethodFunction*>(JSObjectGetPrivate(JSValueToObject(ctx, value, nullptr)));
    return data ? data->function.get() : nullptr;
  }
  return nullptr;
}

JSObjectRef MakeHostFunction(ScriptContext::Impl& impl, ScriptContext::NativeFunction function) {
  JSObjectRef object = JSObjectMake(impl.ctx, HostClass(), new HostFunction(impl.link, std::move(function)));
  JSObjectSetPrototype(impl.ctx, object, impl.FunctionPrototype());
  return object;
}

}  // namespace balvek::webview
