// The script bridge in both directions, through the binding (JSC C API) and,
// for comparison, through the JSC GLib API and raw C API calls.
//   JS -> native:  a page loop calling a native method with two integers
//   Property:      a page loop reading a native property (player.ten)
//   Method:        a page loop calling a native method without arguments
//   Chain:         a page loop reading seats[w].tehai.syanten(), as the
//                  analyzer's pages do on every draw and discard
//   native -> JS:  a page callback with two integers, called by name, and
//                  by an id looked up once (the analyzer's callbacks), each
//                  an outermost entry into the engine or nested in one
//                  entry (as a record's callbacks are)
//   CreateJSArray: 14 bytes into a real script array, through the page's
//                  own Array and through a replaced one
// The raw C API floors of the reads and calls are classes whose property
// reads and calls are C callbacks, as the binding's are. Items per second
// are calls (or arrays) per second.
#include <JavaScriptCore/JavaScript.h>
#include <benchmark/benchmark.h>
#include <jsc/jsc.h>

#include <cstdint>
#include <string_view>

#include "script/ArgumentBlock.h"
#include "script/Invoke.h"
#include "script/ScriptObject.h"
#include "webview/ScriptContext.h"

namespace {

using namespace balvek;
using script::Variant;

// Each page loop makes this many crossings per iteration, and SetItemsProcessed multiplies by it,
// so items per second counts single crossings, not loops.
constexpr int kLoop = 1000;

// A native object with add(a, b).
class Adder final : public script::ScriptObject {
 public:
  // The constructor is private, so Create is the only way to make one, and it hands the new object
  // straight to a Ref.
  static script::Ref<Adder> Create() { return script::Ref<Adder>::Adopt(new Adder()); }

 protected:
  // Id 1 is the id that kNames gives "add"; any other id is refused as not found.
  script::HRESULT InvokeMember(script::DISPID id, std::uint16_t wFlags, script::DispParams& params,
                               Variant* result) override {
    return id == 1 ? DispatchMethod(&Adder::add, wFlags, params, result) : script::DISP_E_MEMBERNOTFOUND;
  }

 private:
  Adder() : ScriptObject(kClass) {}
  // Takes exactly two arguments and sums them as 32-bit integers. The result is written only when
  // the caller asked for one, but S_OK is returned either way.
  script::HRESULT add(script::DispParams& params, Variant* result) {
    if (params.cArgs != 2) return script::E_INVALIDARG;
    if (result) *result = Variant::I4(params.rgvarg[0].i4() + params.rgvarg[1].i4());
    return script::S_OK;
  }
  // Maps the script name to the id that InvokeMember dispatches on.
  static constexpr script::MemberName kNames[] = {{u"add", 1}};
  static inline const script::ScriptClass kClass{.name = "Adder", .members = kNames};
};

// A hand with syanten() and a player with ten and tehai, as the record
// objects have them.
class Hand final : public script::ScriptObject {
 public:
  static script::Ref<Hand> Create() { return script::Ref<Hand>::Adopt(new Hand()); }

 protected:
  script::HRESULT InvokeMember(script::DISPID id, std::uint16_t wFlags, script::DispParams& params,
                               Variant* result) override {
    return id == 1 ? DispatchMethod(&Hand::syanten, wFlags, params, result) : script::DISP_E_MEMBERNOTFOUND;
  }

 private:
  Hand() : ScriptObject(kClass) {}
  // Returns a constant 2, so the benchmark measures the crossing and the dispatch, not a shanten
  // calculation.
  script::HRESULT syanten(script::DispParams&, Variant* result) {
    if (result) *result = Variant::I4(2);
    return script::S_OK;
  }
  static constexpr script::MemberName kNames[] = {{u"syanten", 1}};
  static inline const script::ScriptClass kClass{.name = "Hand", .members = kNames};
};

// tehai is fixed, as a player's is.
class Seat final : public script::ScriptObject, public script::FixedMembers {
 public:
  static script::Ref<Seat> Create() { return script::Ref<Seat>::Adopt(new Seat()); }
  // Names tehai as a fixed member. Only this class reports any.
  std::span<const std::u16string_view> FixedMemberNames() const override { return kFixed; }

 protected:
  script::HRESULT InvokeMember(script::DISPID id, std::uint16_t wFlags, script::DispParams&,
                               Variant* result) override {
    // Seat answers property reads only, so a call such as p.ten() gets DISP_E_MEMBERNOTFOUND.
    if (!(wFlags & script::DISPATCH_PROPERTYGET)) return script::DISP_E_MEMBERNOTFOUND;
    if (id == 1 && result) *result = Variant::I4(25000);
    // Every tehai read returns the same Hand, the one held in hand_.
    if (id == 2 && result) *result = Variant::Object(hand_.get());
    return id == 1 || id == 2 ? script::S_OK : script::DISP_E_MEMBERNOTFOUND;
  }

 private:
  // The Hand is made together with the Seat and lives as long as it does.
  Seat() : ScriptObject(kClass), hand_(Hand::Create()) {}
  script::Ref<Hand> hand_;
  static constexpr std::u16string_view kFixed[] = {u"tehai"};
  static constexpr script::MemberName kNames[] = {{u"ten", 1}, {u"tehai", 2}};
  static inline const script::ScriptClass kClass{.name = "Seat", .members = kNames};
};

// Each function takes the repeat count n. p and seats must be globals by the time a function runs.
// chain indexes seats with i & 3, so it cycles through the four entries.
const char* const kReadScript =
    "function ten(n) { var s = 0; for (var i = 0; i < n; ++i) s += p.ten; return s; }\n"
    "function syanten(n) { var t = p.tehai, s = 0; for (var i = 0; i < n; ++i) s += t.syanten(); return s; }\n"
    "function chain(n) { var s = 0; for (var i = 0; i < n; ++i) s += seats[i & 3].tehai.syanten(); return s; }\n";

// loop returns the last sum, which is n itself: loop(10) ends with o.add(9, 1) = 10. cb is the
// target of the native -> JS benchmarks.
const char* const kLoopScript =
    "function loop(n) { var s = 0; for (var i = 0; i < n; ++i) s = o.add(i, 1); return s; }\n"
    "function cb(a, b) { return a + b; }\n";

void BM_JsToNative_Binding(benchmark::State& state) {
  webview::ScriptContext page;
  // o must exist before any call to loop, because loop resolves o on every add.
  page.SetGlobal(u"o", Variant::Object(script::Ref<script::Dispatch>(Adder::Create())));
  page.Evaluate(kLoopScript, "bench.js");
  const script::Ref<script::Dispatch> window = page.GlobalObject();
  // The single argument, kLoop, is built once, outside the timing.
  script::ArgumentBlock args{Variant::I4(kLoop)};
  for (auto _ : state) {
    Variant result;
    // Each iteration looks loop up by name on the window, then runs all kLoop native adds inside
    // that one call.
    script::CallByName(window.get(), u"loop", args.params(), &result);
    benchmark::DoNotOptimize(result);
  }
  state.SetItemsProcessed(state.iterations() * kLoop);
}
BENCHMARK(BM_JsToNative_Binding);

// The same page loop against a GLib API class whose add is a variadic method.
JSCValue* GlibAdd(GPtrArray* args, gpointer) {
  JSCValue* a = static_cast<JSCValue*>(g_ptr_array_index(args, 0));
  JSCValue* b = static_cast<JSCValue*>(g_ptr_array_index(args, 1));
  // Makes the number in a's context from the two arguments' int32 values.
  return jsc_value_new_number(jsc_value_get_context(a), jsc_value_to_int32(a) + jsc_value_to_int32(b));
}

void BM_JsToNative_GlibApi(benchmark::State& state) {
  JSCContext* context = jsc_context_new();
  JSCClass* cls = jsc_context_register_class(context, "Adder", nullptr, nullptr, nullptr);
  // The unary plus turns the capture-free lambda into a plain function pointer, which G_CALLBACK
  // needs. Its first parameter is the instance, which is not used.
  jsc_class_add_method_variadic(cls, "add", G_CALLBACK(+[](gpointer, GPtrArray* args, gpointer data) {
                                  return GlibAdd(args, data);
                                }),
                                nullptr, nullptr, JSC_TYPE_VALUE);
  // Static, so its address outlives every use the JS object makes of it.
  static int instance = 0;  // a class method needs an instance
  JSCValue* object = jsc_value_new_object(context, &instance, cls);
  jsc_context_set_value(context, "o", object);
  // The evaluation's own result is not needed, so it is released at once.
  g_object_unref(jsc_context_evaluate(context, kLoopScript, -1));
  JSCValue* loop = jsc_context_get_value(context, "loop");
  // A check before timing: loop(10) returns 10 only if every add ran and summed. Any other value,
  // or a pending exception, marks the run as failed.
  JSCValue* check = jsc_value_function_call(loop, G_TYPE_INT, 10, G_TYPE_NONE);
  if (jsc_value_to_int32(check) != 10 || jsc_context_get_exception(context)) state.SkipWithError("add did not run");
  g_object_unref(check);
  for (auto _ : state) {
    JSCValue* result = jsc_value_function_call(loop, G_TYPE_INT, kLoop, G_TYPE_NONE);
    g_object_unref(result);
  }
  state.SetItemsProcessed(state.iterations() * kLoop);
  g_object_unref(loop);
  g_object_unref(object);
  g_object_unref(context);
}
BENCHMARK(BM_JsToNative_GlibApi);

// Lower bound: a plain C API function called from the page loop.
void BM_JsToNative_RawCApi(benchmark::State& state) {
  JSGlobalContextRef ctx = JSGlobalContextCreate(nullptr);
  // With no class, this is a plain object that only carries the add property.
  JSObjectRef o = JSObjectMake(ctx, nullptr, nullptr);
  JSStringRef add = JSStringCreateWithUTF8CString("add");
  JSObjectSetProperty(ctx, o, add,
                      JSObjectMakeFunctionWithCallback(
                          ctx, add,
                          [](JSContextRef c, JSObjectRef, JSObjectRef, size_t argc, const JSValueRef argv[],
                             JSValueRef*) -> JSValueRef {
                            // With fewer than two arguments, add returns undefined instead of
                            // reading past argv.
                            if (argc < 2) return JSValueMakeUndefined(c);
                            return JSValueMakeNumber(c, JSValueToNumber(c, argv[0], nullptr) +
                                                            JSValueToNumber(c, argv[1], nullptr));
                          }),
                      kJSPropertyAttributeNone, nullptr);
  JSStringRelease(add);
  JSStringRef name = JSStringCreateWithUTF8CString("o");
  JSObjectSetProperty(ctx, JSContextGetGlobalObject(ctx), name, o, kJSPropertyAttributeNone, nullptr);
  JSStringRelease(name);
  JSStringRef source = JSStringCreateWithUTF8CString(kLoopScript);
  JSEvaluateScript(ctx, source, nullptr, nullptr, 1, nullptr);
  JSStringRelease(source);
  JSStringRef loopName = JSStringCreateWithUTF8CString("loop");
  // loop is looked up once here, so each timed iteration is a single call with this = null and one
  // argument.
  JSObjectRef loop = JSValueToObject(ctx, JSObjectGetProperty(ctx, JSContextGetGlobalObject(ctx), loopName, nullptr), nullptr);
  JSStringRelease(loopName);
  JSValueRef n = JSValueMakeNumber(ctx, kLoop);
  for (auto _ : state) benchmark::DoNotOptimize(JSObjectCallAsFunction(ctx, loop, nullptr, 1, &n, nullptr));
  state.SetItemsProcessed(state.iterations() * kLoop);
  JSGlobalContextRelease(ctx);
}
BENCHMARK(BM_JsToNative_RawCApi);

// The reads of kReadScript through the binding.
void ReadThroughBinding(benchmark::State& state, const char16_t* loop) {
  webview::ScriptContext page;
  const script::Ref<Seat> seat = Seat::Create();
  page.SetGlobal(u"p", Variant::Object(seat.get()));
  // The array reads p when this script runs, so p must be set first. All four seats are the same
  // Seat.
  page.Evaluate("var seats = [p, p, p, p];", "seats.js");
  page.Evaluate(kReadScript, "bench.js");
  const script::Ref<script::Dispatch> window = page.GlobalObject();
  script::ArgumentBlock args{Variant::I4(kLoop)};
  for (auto _ : state) {
    Variant result;
    script::CallByName(window.get(), loop, args.params(), &result);
    // Any result that is not an I4, such as undefined after a script error, marks the run as
    // failed. With kLoop = 1000, ten sums to 25,000,000, and syanten and chain sum to 2,000.
    if (!result.Is(script::VT_I4)) state.SkipWithError("the page loop failed");
  }
  state.SetItemsProcessed(state.iterations() * kLoop);
}

void BM_Property_Binding(benchmark::State& state) { ReadThroughBinding(state, u"ten"); }
BENCHMARK(BM_Property_Binding);
void BM_Method_Binding(benchmark::State& state) { ReadThroughBinding(state, u"syanten"); }
BENCHMARK(BM_Method_Binding);
void BM_Chain_Binding(benchmark::State& state) { ReadThroughBinding(state, u"chain"); }
BENCHMARK(BM_Chain_Binding);

// The floor of the same reads: objects of raw C API classes whose reads and
// calls are callbacks that answer from a name compare.
struct RawObjects {
  JSClassRef seatClass = nullptr, handClass = nullptr;
  JSObjectRef hand = nullptr, syanten = nullptr;
};
RawObjects raw;

// The same constant 2 as Hand::syanten, so the floor does the same work.
JSValueRef RawSyanten(JSContextRef ctx, JSObjectRef, JSObjectRef, size_t, const JSValueRef[], JSValueRef*) {
  return JSValueMakeNumber(ctx, 2);
}

// The quickest compare the C API allows: the name's characters in place.
bool Is(JSStringRef name, std::u16string_view text) {
  // Compares the string's UTF-16 characters in place, length included, without copying them out.
  return std::u16string_view(reinterpret_cast<const char16_t*>(JSStringGetCharactersPtr(name)),
                             JSStringGetLength(name)) == text;
}

JSValueRef RawHandGet(JSContextRef, JSObjectRef, JSStringRef name, JSValueRef*) {
  // Returning null leaves the read to JSC's normal property lookup, so only syanten is answered
  // here.
  return Is(name, u"syanten") ? raw.syanten : nullptr;
}

JSValueRef RawSeatGet(JSContextRef ctx, JSObjectRef, JSStringRef name, JSValueRef*) {
  if (Is(name, u"ten")) return JSValueMakeNumber(ctx, 25000);
  // Every tehai read returns the same protected hand object, as Seat returns its one Hand.
  if (Is(name, u"tehai")) return raw.hand;
  return nullptr;
}

void ReadThroughRawCApi(benchmark::State& state, const char* loop) {
  JSClassDefinition seatDefinition = kJSClassDefinitionEmpty;
  seatDefinition.getProperty = RawSeatGet;
  JSClassDefinition handDefinition = kJSClassDefinitionEmpty;
  handDefinition.getProperty = RawHandGet;
  raw.seatClass = JSClassCreate(&seatDefinition);
  raw.handClass = JSClassCreate(&handDefinition);
  JSGlobalContextRef ctx = JSGlobalContextCreate(nullptr);
  raw.hand = JSObjectMake(ctx, raw.handClass, nullptr);
  // One function object, made here and returned by every syanten read, so reads do not allocate.
  raw.syanten = JSObjectMakeFunctionWithCallback(ctx, nullptr, RawSyanten);
  // hand and syanten are reachable only from C, through raw, so they are protected to survive
  // garbage collection while the loops run.
  JSValueProtect(ctx, raw.hand);
  JSValueProtect(ctx, raw.syanten);
  JSObjectRef global = JSContextGetGlobalObject(ctx);
  JSStringRef name = JSStringCreateWithUTF8CString("p");
  JSObjectSetProperty(ctx, global, name, JSObjectMake(ctx, raw.seatClass, nullptr), kJSPropertyAttributeNone, nullptr);
  JSStringRelease(name);
  // seats is evaluated before the read functions, and after p exists, as in ReadThroughBinding.
  for (const char* source : {"var seats = [p, p, p, p];", kReadScript}) {
    JSStringRef text = JSStringCreateWithUTF8CString(source);
    JSEvaluateScript(ctx, text, nullptr, nullptr, 1, nullptr);
    JSStringRelease(text);
  }
  JSStringRef loopName = JSStringCreateWithUTF8CString(loop);
  JSObjectRef function = JSValueToObject(ctx, JSObjectGetProperty(ctx, global, loopName, nullptr), nullptr);
  JSStringRelease(loopName);
  JSValueRef n = JSValueMakeNumber(ctx, kLoop);
  for (auto _ : state) benchmark::DoNotOptimize(JSObjectCallAsFunction(ctx, function, nullptr, 1, &n, nullptr));
  state.SetItemsProcessed(state.iterations() * kLoop);
  // Unprotects before the context is released. The classes are released after it, once no object
  // of theirs remains.
  JSValueUnprotect(ctx, raw.hand);
  JSValueUnprotect(ctx, raw.syanten);
  JSGlobalContextRelease(ctx);
  JSClassRelease(raw.seatClass);
  JSClassRelease(raw.handClass);
}

void BM_Property_RawCApi(benchmark::State& state) { ReadThroughRawCApi(state, "ten"); }
BENCHMARK(BM_Property_RawCApi);
void BM_Method_RawCApi(benchmark::State& state) { ReadThroughRawCApi(state, "syanten"); }
BENCHMARK(BM_Method_RawCApi);
void BM_Chain_RawCApi(benchmark::State& state) { ReadThroughRawCApi(state, "chain"); }
BENCHMARK(BM_Chain_RawCApi);

void BM_NativeToJs_Binding(benchmark::State& state) {
  webview::ScriptContext page;
  page.Evaluate(kLoopScript, "bench.js");
  const script::Ref<script::Dispatch> window = page.GlobalObject();
  // The counter changes the first argument on every call.
  std::int32_t i = 0;
  for (auto _ : state) {
    // The arguments are built inside the timing, so their cost counts, as it does for a real
    // callback.
    script::ArgumentBlock args{Variant::I4(++i), Variant::I4(2)};
    Variant result;
    script::CallByName(window.get(), u"cb", args.params(), &result);
    benchmark::DoNotOptimize(result);
  }
  // One call per iteration, so items equal iterations.
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NativeToJs_Binding);

// As the analyzer calls its callbacks: the id looked up once, then Invoke,
// kLoop calls per iteration, each an outermost entry into the engine or all
// nested in one entry.
void CallbacksThroughBinding(benchmark::State& state, bool nested) {
  webview::ScriptContext page;
  page.Evaluate(kLoopScript, "bench.js");
  const script::Ref<script::Dispatch> window = page.GlobalObject();
  // cb's id is looked up once. Each timed call then goes straight to Invoke with it.
  const char16_t* names[] = {u"cb"};
  script::DISPID id = script::DISPID_UNKNOWN;
  window->GetIDsOfNames(script::IID_NULL, names, 1, script::LOCALE_SYSTEM_DEFAULT, &id);
  std::int32_t i = 0;
  const auto calls = [&] {
    for (int n = 0; n < kLoop; ++n) {
      Variant args[] = {Variant::I4(2), Variant::I4(++i)};
      script::DispParams params{args, nullptr, 2, 0};
      // No result is requested and the status is ignored, so a call costs only the dispatch.
      window->Invoke(id, script::IID_NULL, 0, script::DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
    }
    return script::S_OK;
  };
  for (auto _ : state) {
    // Nested: all kLoop calls run inside one entry made by RunInsideEngine. Otherwise each Invoke
    // enters the engine on its own.
    if (nested)
      script::RunInsideEngine(window.get(), calls);
    else
      calls();
  }
  state.SetItemsProcessed(state.iterations() * kLoop);
}

void BM_NativeToJs_Callback_Binding(benchmark::State& state) { CallbacksThroughBinding(state, false); }
BENCHMARK(BM_NativeToJs_Callback_Binding);
void BM_NativeToJs_Callback_Nested(benchmark::State& state) { CallbacksThroughBinding(state, true); }
BENCHMARK(BM_NativeToJs_Callback_Nested);

void BM_NativeToJs_GlibApi(benchmark::State& state) {
  JSCContext* context = jsc_context_new();
  g_object_unref(jsc_context_evaluate(context, kLoopScript, -1));
  JSCValue* global = jsc_context_get_global_object(context);
  int i = 0;
  for (auto _ : state) {
    // cb is looked up by name on every call, like BM_NativeToJs_Binding.
    JSCValue* result = jsc_value_object_invoke_method(global, "cb", G_TYPE_INT, ++i, G_TYPE_INT, 2, G_TYPE_NONE);
    g_object_unref(result);
  }
  state.SetItemsProcessed(state.iterations());
  // The global object's reference is dropped before the context is.
  g_object_unref(global);
  g_object_unref(context);
}
BENCHMARK(BM_NativeToJs_GlibApi);

void BM_NativeToJs_RawCApi(benchmark::State& state) {
  JSGlobalContextRef ctx = JSGlobalContextCreate(nullptr);
  JSStringRef source = JSStringCreateWithUTF8CString(kLoopScript);
  JSEvaluateScript(ctx, source, nullptr, nullptr, 1, nullptr);
  JSStringRelease(source);
  JSStringRef name = JSStringCreateWithUTF8CString("cb");
  JSObjectRef global = JSContextGetGlobalObject(ctx);
  int i = 0;
  for (auto _ : state) {
    // The property is read on each iteration, matching the by-name lookups of the binding and GLib
    // versions.
    JSObjectRef cb = JSValueToObject(ctx, JSObjectGetProperty(ctx, global, name, nullptr), nullptr);
    const JSValueRef args[] = {JSValueMakeNumber(ctx, ++i), JSValueMakeNumber(ctx, 2)};
    benchmark::DoNotOptimize(JSObjectCallAsFunction(ctx, cb, global, 2, args, nullptr));
  }
  state.SetItemsProcessed(state.iterations());
  JSStringRelease(name);
  JSGlobalContextRelease(ctx);
}
BENCHMARK(BM_NativeToJs_RawCApi);

// The raw floor of nested calls: kLoop callbacks from inside one C function
// that the engine called.
struct RawNested {
  JSObjectRef global = nullptr;
  JSStringRef name = nullptr;
  int i = 0;
};

JSValueRef RawNestedLoop(JSContextRef ctx, JSObjectRef function, JSObjectRef, size_t, const JSValueRef[],
                         JSValueRef*) {
  // The private pointer is the RawNested that BM_NativeToJs_RawCApi_Nested passed to JSObjectMake.
  auto* raw = static_cast<RawNested*>(JSObjectGetPrivate(function));
  for (int n = 0; n < kLoop; ++n) {
    JSObjectRef cb = JSValueToObject(ctx, JSObjectGetProperty(ctx, raw->global, raw->name, nullptr), nullptr);
    const JSValueRef args[] = {JSValueMakeNumber(ctx, ++raw->i), JSValueMakeNumber(ctx, 2)};
    JSObjectCallAsFunction(ctx, cb, raw->global, 2, args, nullptr);
  }
  return JSValueMakeUndefined(ctx);
}

void BM_NativeToJs_RawCApi_Nested(benchmark::State& state) {
  JSGlobalContextRef ctx = JSGlobalContextCreate(nullptr);
  JSStringRef source = JSStringCreateWithUTF8CString(kLoopScript);
  JSEvaluateScript(ctx, source, nullptr, nullptr, 1, nullptr);
  JSStringRelease(source);
  // raw lives on this stack frame and the loop object points at it, so every call into loop must
  // finish before this function returns.
  RawNested raw{JSContextGetGlobalObject(ctx), JSStringCreateWithUTF8CString("cb")};
  JSClassDefinition definition = kJSClassDefinitionEmpty;
  definition.callAsFunction = RawNestedLoop;
  JSClassRef loopClass = JSClassCreate(&definition);
  JSObjectRef loop = JSObjectMake(ctx, loopClass, &raw);
  // loop is held only in C, so protecting it keeps it alive between the timed calls.
  JSValueProtect(ctx, loop);
  for (auto _ : state) benchmark::DoNotOptimize(JSObjectCallAsFunction(ctx, loop, nullptr, 0, nullptr, nullptr));
  state.SetItemsProcessed(state.iterations() * kLoop);
  JSValueUnprotect(ctx, loop);
  JSStringRelease(raw.name);
  JSGlobalContextRelease(ctx);
  // The class is released only after the context that held its object.
  JSClassRelease(loopClass);
}
BENCHMARK(BM_NativeToJs_RawCApi_Nested);

const std::uint8_t kHand[14] = {0, 4, 8, 12, 16, 20, 24, 28, 32, 36, 40, 44, 48, 255};

void BM_CreateJSArray14_Binding(benchmark::State& state) {
  webview::ScriptContext page;
  const script::Ref<script::Dispatch> window = page.GlobalObject();
  for (auto _ : state) {
    Variant array;
    // The array comes back in the Variant, built from the 14 bytes in order.
    script::CreateJSArray(window.get(), std::span<const std::uint8_t>(kHand), &array);
    benchmark::DoNotOptimize(array);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CreateJSArray14_Binding);

// A page that replaced Array: the protocol's calls, one per element.
void BM_CreateJSArray14_ReplacedArray(benchmark::State& state) {
  webview::ScriptContext page;
  // The real constructor stays reachable as Intrinsic. The replacement ignores its arguments and
  // returns an empty intrinsic array.
  page.Evaluate("var Intrinsic = Array; Array = function () { return new Intrinsic(); };", "replace.js");
  const script::Ref<script::Dispatch> window = page.GlobalObject();
  for (auto _ : state) {
    Variant array;
    script::CreateJSArray(window.get(), std::span<const std::uint8_t>(kHand), &array);
    benchmark::DoNotOptimize(array);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CreateJSArray14_ReplacedArray);

void BM_CreateJSArray14_RawCApi(benchmark::State& state) {
  JSGlobalContextRef ctx = JSGlobalContextCreate(nullptr);
  for (auto _ : state) {
    JSValueRef values[14];
    // Each byte becomes a JS number before one JSObjectMakeArray call builds the array.
    for (int i = 0; i < 14; ++i) values[i] = JSValueMakeNumber(ctx, kHand[i]);
    benchmark::DoNotOptimize(JSObjectMakeArray(ctx, 14, values, nullptr));
  }
  state.SetItemsProcessed(state.iterations());
  JSGlobalContextRelease(ctx);
}
BENCHMARK(BM_CreateJSArray14_RawCApi);

}  // namespace

BENCHMARK_MAIN();
