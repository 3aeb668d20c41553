/*
 * Tests the bridge between native script objects and a page's script engine, through
 * ScriptFixture, which supplies page, Run, check, keep with kept, and reported. Native Dispatch
 * objects appear in script under their exact member names, with one script object for each native
 * object, and values cross by kind in both directions. Page objects kept by script reach native
 * code as Dispatch objects that call back into the page until it closes. The tests also cover
 * CreateJSArray on the window and on options objects, and how a failing status reaches script as
 * an exception.
 */
#include <gtest/gtest.h>

#include <string>

#include "script/ArgumentBlock.h"
#include "script/Invoke.h"
#include "script/ScriptObject.h"
#include "webview/ScriptFixture.h"

namespace balvek::webview {
namespace {

using script::Variant;

// "run" (101) needs exactly one argument; "value" (102) reads 7.
class Sample final : public script::ScriptObject {
 public:
  static script::Ref<Sample> Create() { return script::Ref<Sample>::Adopt(new Sample()); }

 protected:
  script::HRESULT InvokeMember(script::DISPID id, std::uint16_t wFlags, script::DispParams& params,
                               Variant* result) override {
    // Any id other than 101, including 102 and unknown ids, reads as 7.
    if (id == 101) return DispatchMethod(&Sample::run, wFlags, params, result);
    if (result) *result = Variant::I4(7);
    return script::S_OK;
  }

 private:
  Sample() : ScriptObject(kClass) {}
  script::HRESULT run(script::DispParams& params, Variant* result) {
    // Any count other than one fails with E_INVALIDARG, which script sees as a thrown exception.
    if (params.cArgs != 1) return script::E_INVALIDARG;
    if (result) *result = params.rgvarg[0];
    return script::S_OK;
  }
  static constexpr script::MemberName kNames[] = {{u"run", 101}, {u"value", 102}};
  static inline const script::ScriptClass kClass{.name = "Sample", .members = kNames};
};

using Binding = ScriptFixture;

TEST_F(Binding, NativeObjectReadsAndCallsGoThroughItsNames) {
  page.SetGlobal(u"obj", Variant::Object(script::Ref<script::Dispatch>(Sample::Create())));
  // The exception for obj.run() carries the status both as hex in its message and as number, the
  // same 32 bits read as signed. The same method called through a detached function with no
  // arguments returns undefined without throwing. obj has no then, so Promise.resolve settles with
  // obj itself.
  Run(R"(
    check(obj.value === 7, "property");
    check(obj.run("a") === "a", "method call");
    check(obj.Run === undefined && obj.VALUE === undefined, "names are exact");
    check(typeof obj === "object" && typeof obj.run === "function", "typeof");
    check(obj.run === obj.run, "same function twice");
    var failed = null;
    try { obj.run(); } catch (e) { failed = e; }
    check(failed !== null && /0x80070057/.test(failed.message) && failed.number === -2147024809, "status in exception");
    var f = obj.run;
    check(f() === undefined, "a function object reports S_OK");
    check(f("b") === "b" && f.call(null, "c") === "c", "function object runs the method");
    check(String(obj) === "[object Object]" && JSON.stringify(obj) === "{}", "probes fall through");
    check(!("then" in obj) && obj[Symbol.iterator] === undefined, "not a promise, not iterable");
    Promise.resolve(obj).then(function (v) { keep(v === obj); });
  )");
  // keep is called from the then callback, so this shows the promise settled before Run returned.
  ASSERT_EQ(kept.size(), 1u) << "the promise settled with the object";
  EXPECT_EQ(kept[0], Variant::Bool(true));
}

TEST_F(Binding, OneNativeObjectHasOneScriptFace) {
  const script::Ref<Sample> sample = Sample::Create();
  const script::Ref<Sample> other = Sample::Create();
  // a and b get the same native pointer; c gets a different object.
  page.SetGlobal(u"a", Variant::Object(sample.get()));
  page.SetGlobal(u"b", Variant::Object(sample.get()));
  page.SetGlobal(u"c", Variant::Object(other.get()));
  Run(R"(
    check(a === b, "the same native object twice is the same script object");
    check(a !== c, "another native object is another script object");
  )");
}

TEST_F(Binding, ValuesMapByKind) {
  // -2147483648 fits in 32 bits and stays VT_I4, while 2147483648 does not and becomes VT_R8.
  // undefined maps to VT_EMPTY, null to VT_NULL, and both the object and the function map to
  // VT_DISPATCH.
  Run("keep(1, -2147483648, 2147483648, 1.5, 'x', true, undefined, null, {}, function () {})");
  ASSERT_EQ(kept.size(), 10u);
  const script::VARTYPE kinds[] = {script::VT_I4,   script::VT_I4,    script::VT_R8,   script::VT_R8,
                                   script::VT_BSTR, script::VT_BOOL,  script::VT_EMPTY, script::VT_NULL,
                                   script::VT_DISPATCH, script::VT_DISPATCH};
  for (std::size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(kept[i].vt(), kinds[i]) << i;
  EXPECT_EQ(kept[1].i4(), -2147483648);
  EXPECT_EQ(kept[5].boolVal(), script::VARIANT_TRUE);
}

// Integers cross without the engine's calls; every edge reads in script as
// the same number, and comes back as the same VT_I4.
TEST_F(Binding, IntegersCrossBothWays) {
  const std::int32_t values[] = {0, 1, -1, 255, 65535, -2147483647 - 1, 2147483647};
  for (const std::int32_t value : values) {
    page.SetGlobal(u"n", Variant::I4(value));
    const std::string literal = std::to_string(value);
    Run("check(typeof n === 'number' && n === " + literal + " && Object.is(n, " + literal +
        ") && n + 0.5 === " + literal + " + 0.5 && String(n) === '" + literal + "', 'n = " + literal + "');");
    Run("keep(n, n * 1, -n, n / 2);");
    ASSERT_EQ(kept.size(), 4u);
    EXPECT_EQ(kept[0], Variant::I4(value));
    EXPECT_EQ(kept[1], Variant::I4(value));
    // Negating the lowest int32 gives 2147483648, which is out of range and so comes back as R8.
    if (value == -2147483647 - 1)
      EXPECT_EQ(kept[2], Variant::R8(2147483648.0));
    else
      EXPECT_EQ(kept[2], Variant::I4(-value)) << value;
    // Halving an odd value leaves a fraction, so 255 gives R8 127.5, while -2147483648 gives I4
    // -1073741824.
    if (value % 2 == 0)
      EXPECT_EQ(kept[3], Variant::I4(value / 2)) << value;
    else
      EXPECT_EQ(kept[3], Variant::R8(value / 2.0)) << value;
  }
  // -0 comes back as I4 0, and NaN and the numbers just past both int32 limits come back as R8.
  Run("keep(-0, 0.5, NaN, 2147483648, -2147483649);");
  ASSERT_EQ(kept.size(), 5u);
  EXPECT_EQ(kept[0], Variant::I4(0));
  EXPECT_EQ(kept[1], Variant::R8(0.5));
  EXPECT_EQ(kept[2].vt(), script::VT_R8);
  EXPECT_EQ(kept[3], Variant::R8(2147483648.0));
  EXPECT_EQ(kept[4], Variant::R8(-2147483649.0));
}

// Strings cross whole both ways, whichever way the engine keeps them: ASCII,
// with a zero code unit inside, beyond Latin-1, a lone surrogate, empty; the
// text of a string is its own.
TEST_F(Binding, StringsCrossWholeBothWays) {
  // The texts cover a zero code unit inside, Latin-1, characters beyond Latin-1, the lone
  // surrogate 0xD800 and the empty string.
  const std::u16string texts[] = {u"stats:2012010100gm-00a9-0000-0123abcd&tw=0", std::u16string(u"a\0b", 3),
                                  u"caf\u00e9", u"\u7acb\u76f4 riichi", std::u16string(1, u'\xd800'), u""};
  for (const std::u16string& text : texts) {
    page.SetGlobal(u"s", Variant::String(script::Bstr(text)));
    std::string codes;
    // Script compares code units one by one, so a lone surrogate or a zero unit cannot be hidden
    // by string conversion.
    for (const char16_t c : text) codes += (codes.empty() ? "" : ",") + std::to_string(static_cast<int>(c));
    Run("var c = []; for (var i = 0; i < s.length; ++i) c.push(s.charCodeAt(i));"
        "check(typeof s === 'string' && c.join() === '" + codes + "', 'codes of ' + s); keep(s, s + '');");
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].bstr().View(), text);
    EXPECT_EQ(kept[1].bstr().View(), text);
    // ToText on a string value gives back the same text.
    EXPECT_EQ(page.ToText(Variant::String(script::Bstr(text))), text);
  }
}

// The analyzer calls a callback by an id looked up once: a function the
// page puts in its place later is the one called, and a value that is no
// function is no member to call.
TEST_F(Binding, ACallbackReplacedByThePageIsCalledAnew) {
  Run("var o = { f: function () { return 1; } }; keep(o);");
  ASSERT_EQ(kept.size(), 1u);
  const script::Ref<script::Dispatch> o(kept[0].dispatch());
  const char16_t* names[] = {u"f"};
  script::DISPID id = script::DISPID_UNKNOWN;
  // The id is looked up once and reused after the page replaces o.f.
  ASSERT_EQ(o->GetIDsOfNames(script::IID_NULL, names, 1, 0, &id), script::S_OK);
  const auto call = [&](Variant* result) {
    script::DispParams none;
    return o->Invoke(id, script::IID_NULL, 0, script::DISPATCH_METHOD, &none, result, nullptr, nullptr);
  };
  Variant result;
  ASSERT_EQ(call(&result), script::S_OK);
  EXPECT_EQ(result, Variant::I4(1));
  ASSERT_EQ(call(&result), script::S_OK);
  EXPECT_EQ(result, Variant::I4(1));
  Run("o.f = function () { return 2; };");
  ASSERT_EQ(call(&result), script::S_OK);
  EXPECT_EQ(result, Variant::I4(2));
  Run("o.f = 5;");
  // A value that is not a function gives DISP_E_MEMBERNOTFOUND rather than an exception, and the
  // id still works once a function is assigned again.
  EXPECT_EQ(call(&result), script::DISP_E_MEMBERNOTFOUND);
  Run("o.f = { notCallable: true };");
  EXPECT_EQ(call(&result), script::DISP_E_MEMBERNOTFOUND);
  // A function again after values that were none.
  Run("var g = function () { return 3; }; o.f = g;");
  ASSERT_EQ(call(&result), script::S_OK);
  EXPECT_EQ(result, Variant::I4(3));
}

TEST_F(Binding, CreateJSArrayMakesRealScriptArrays) {
  const script::Ref<script::Dispatch> window = page.GlobalObject();
  const std::uint8_t bytes[] = {5, 255};
  Variant array;
  // The window object makes the array; the empty span below gives a real empty array.
  ASSERT_EQ(script::CreateJSArray(window.get(), std::span<const std::uint8_t>(bytes), &array), script::S_OK);
  Variant empty;
  ASSERT_EQ(script::CreateJSArray(window.get(), std::span<const std::uint8_t>(), &empty), script::S_OK);
  const script::Ref<Sample> sample = Sample::Create();
  script::Dispatch* const objects[] = {sample.get(), sample.get()};
  Variant list;
  // The same native object twice yields two elements that read the same value.
  ASSERT_EQ(script::CreateJSArray(window.get(), std::span<script::Dispatch* const>(objects), &list), script::S_OK);
  page.SetGlobal(u"bytes", array);
  page.SetGlobal(u"empty", empty);
  page.SetGlobal(u"list", list);
  Run(R"(
    check(Array.isArray(bytes) && bytes.length === 2 && bytes[0] === 5 && bytes[1] === 255, "bytes");
    check(bytes.join() === "5,255" && bytes.map(function (x) { return x + 1; })[1] === 256, "array methods");
    check(Array.isArray(empty) && empty.length === 0, "empty array");
    check(list.length === 2 && list[1].value === 7, "objects");
  )");
  // The array native code holds is the script's own array.
  EXPECT_EQ(script::GetIntProperty(array.dispatch(), u"length", -1), 2);
  // Element 1 is 255; 0 is only the default for a failed read.
  EXPECT_EQ(script::GetIntElement(array.dispatch(), 1, 0), 255);
}

// Options objects as the analyzer gets them: one holding the page's own
// Array (made directly), one holding Array after the page replaced it, one
// with an Array of its own; the last two go through the protocol's calls.
TEST_F(Binding, CreateJSArrayOnTheOptionsArray) {
  // own holds the intrinsic Array, replaced holds a wrapper that counts its calls, and custom's
  // Array counts and returns a plain tagged object. A total of two calls shows own was built
  // directly and the others went through their Array once each.
  Run(R"(
    var calls = 0;
    var own = { Array: Array };
    var Intrinsic = Array;
    Array = function () { calls++; return new Intrinsic(); };
    var replaced = { Array: Array };
    var custom = { Array: function () { calls++; return { tag: "custom" }; } };
    keep(own, replaced, custom);
  )");
  ASSERT_EQ(kept.size(), 3u);
  const std::vector<Variant> options = kept;
  const std::int32_t elements[] = {7, -1};
  std::vector<Variant> made(3);
  for (std::size_t i = 0; i < 3; ++i)
    ASSERT_EQ(script::CreateJSArray(options[i].dispatch(), std::span<const std::int32_t>(elements), &made[i]),
              script::S_OK)
        << i;
  page.SetGlobal(u"own", made[0]);
  page.SetGlobal(u"replaced", made[1]);
  page.SetGlobal(u"custom", made[2]);
  Run(R"(
    check(Intrinsic.isArray(own) && Object.getPrototypeOf(own) === Intrinsic.prototype, "the page's own array");
    check(own.length === 2 && own[0] === 7 && own[1] === -1 && own.join() === "7,-1", "its elements");
    check(Intrinsic.isArray(replaced) && replaced.length === 2 && replaced[1] === -1, "through the replaced Array");
    check(custom.tag === "custom" && custom[0] === 7 && custom[1] === -1, "the options' own Array's object");
    check(calls === 2, "each of the other Arrays called once: " + calls);
  )");
  Variant none;
  // An empty span on the intrinsic options also gives a real empty array, again made directly.
  EXPECT_EQ(script::CreateJSArray(options[0].dispatch(), std::span<const std::int32_t>(), &none), script::S_OK);
  page.SetGlobal(u"none", none);
  Run(R"(check(Intrinsic.isArray(none) && none.length === 0, "empty array made directly");)");
}

TEST_F(Binding, PageObjectsSeenFromNativeCode) {
  Run(R"(keep({ i: 3, d: 1.5, s: "12", t: "text",
                add: function (a, b) { return a * 10 + b; },
                fail: function () { throw new Error("boom"); } }))");
  ASSERT_EQ(kept.size(), 1u);
  script::Dispatch* o = kept[0].dispatch();
  ASSERT_NE(o, nullptr);
  // Only integers read as ints: 1.5 and the string "12" both give the default -1.
  EXPECT_EQ(script::GetIntProperty(o, u"i", -1), 3);
  EXPECT_EQ(script::GetIntProperty(o, u"d", -1), -1);
  EXPECT_EQ(script::GetIntProperty(o, u"s", -1), -1);
  EXPECT_EQ(script::GetStringProperty(o, u"t"), u"text");

  const char16_t* missing[] = {u"OnTsumo"};
  script::DISPID id = 0;
  EXPECT_EQ(o->GetIDsOfNames(script::IID_NULL, missing, 1, 0, &id), script::DISP_E_UNKNOWNNAME);
  // A failed lookup sets the id to DISPID_UNKNOWN.
  EXPECT_EQ(id, script::DISPID_UNKNOWN);

  script::ArgumentBlock args{Variant::I4(1), Variant::I4(2)};
  Variant result;
  EXPECT_EQ(script::CallByName(o, u"add", args.params(), &result), script::S_OK);
  // add(1, 2) returns 1*10 + 2 = 12, so the arguments arrive in their written order.
  EXPECT_EQ(result, Variant::I4(12));

  EXPECT_EQ(script::CallByName(o, u"fail", args.params(), &result), script::DISP_E_EXCEPTION);
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0].message, "Error: boom");
  EXPECT_EQ(reported[0].line, 3);
  // The exception did not stay behind: the next call works.
  EXPECT_EQ(script::CallByName(o, u"add", args.params(), &result), script::S_OK);

  void* ex = nullptr;
  // Page objects also answer IDispatchEx; QueryInterface adds a reference, which is released next.
  ASSERT_EQ(o->QueryInterface(script::IID_IDispatchEx, &ex), script::S_OK);
  static_cast<script::Dispatch*>(ex)->Release();
}

TEST_F(Binding, HeldPageObjectsLetGoWhenThePageGoes) {
  Run("keep({ n: 1 })");
  ASSERT_EQ(kept.size(), 1u);
  const script::Ref<script::Dispatch> held(kept[0].dispatch());
  kept.clear();
  EXPECT_EQ(script::GetIntProperty(held.get(), u"n", -1), 1);
  // After Close the held reference stays valid, but reads fail: GetIntProperty falls back to -1
  // and GetProperty returns E_UNEXPECTED.
  page.Close();
  EXPECT_EQ(script::GetIntProperty(held.get(), u"n", -1), -1);
  Variant result;
  EXPECT_EQ(script::GetProperty(held.get(), u"n", &result), script::E_UNEXPECTED);
}

TEST_F(Binding, HostFunctionFailureCarriesTheStatus) {
  // The host function's failure status reaches script as an exception whose message shows it in
  // hex.
  page.DefineFunction(u"refuse", [](std::span<const Variant>, Variant*) { return script::DISP_E_ARRAYISLOCKED; });
  Run(R"(
    var caught = "";
    try { refuse(); } catch (e) { caught = e.message; }
    check(/0x8002000D/.test(caught), caught);
  )");
}

}  // namespace
}  // namespace balvek::webview
