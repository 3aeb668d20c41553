// Members that a script face keeps as its own read-only properties: fixed
// members (script::FixedMembers) read once when the face is made, methods
// once they are read. Everything else is asked of the native object on
// every read.
#include <JavaScriptCore/JavaScript.h>
#include <glib.h>
#include <gtest/gtest.h>

#include "script/ScriptObject.h"
#include "webview/ScriptFixture.h"

namespace balvek::webview {
namespace {

using script::Variant;

// Counts what the binding asks of it.
class Counted : public script::ScriptObject {
 public:
  // Count the binding's name lookups and Invoke calls, so the tests can tell which reads reached
  // the native object and which stayed inside the engine.
  int names = 0;
  int invokes = 0;

  script::HRESULT GetIDsOfNames(const script::IID& riid, const char16_t* const* n, unsigned count, script::LCID lcid,
                                script::DISPID* ids) override {
    ++names;
    return ScriptObject::GetIDsOfNames(riid, n, count, lcid, ids);
  }
  script::HRESULT Invoke(script::DISPID id, const script::IID& riid, script::LCID lcid, std::uint16_t wFlags,
                         script::DispParams* params, Variant* result, script::ExcepInfo* info,
                         unsigned* argErr) override {
    ++invokes;
    // Written members are refused as the record objects refuse them.
    if (wFlags & script::DISPATCH_PROPERTYPUT) return script::DISP_E_ARRAYISLOCKED;
    return ScriptObject::Invoke(id, riid, lcid, wFlags, params, result, info, argErr);
  }

 protected:
  using ScriptObject::ScriptObject;
};

// count (1) changes; step() (2) adds one to it and fails past 2.
class Hand final : public Counted {
 public:
  // Adopt keeps the reference that new starts with, so the returned Ref is the object's only
  // holder. The collection test later depends on a count of exactly 1.
  static script::Ref<Hand> Create() { return script::Ref<Hand>::Adopt(new Hand()); }
  // Starts at 13, so step() returns 14, then 15, and the third call fails.
  int count = 13;

 protected:
  script::HRESULT InvokeMember(script::DISPID id, std::uint16_t wFlags, script::DispParams& params,
                               Variant* result) override {
    // id 2 is dispatched as a method. Every other id reads count.
    if (id == 2) return DispatchMethod(&Hand::step, wFlags, params, result);
    if (result) *result = Variant::I4(count);
    return script::S_OK;
  }

 private:
  Hand() : Counted(kClass) {}
  script::HRESULT step(script::DispParams&, Variant* result) {
    // count goes up before the check, so a failing call still leaves the higher value behind.
    if (++count > 15) return script::E_FAIL;
    if (result) *result = Variant::I4(count);
    return script::S_OK;
  }
  static constexpr script::MemberName kNames[] = {{u"count", 1}, {u"step", 2}};
  static inline const script::ScriptClass kClass{.name = "Hand", .members = kNames};
};

// hand (1) is fixed; score (2) changes.
class Seat final : public Counted, public script::FixedMembers {
 public:
  static script::Ref<Seat> Create() { return script::Ref<Seat>::Adopt(new Seat()); }
  // Lists hand as fixed, so a face reads it once when it is made and keeps it from then on.
  std::span<const std::u16string_view> FixedMemberNames() const override { return kFixed; }
  // Made once per Seat, so each read of the fixed member returns the same Hand.
  script::Ref<Hand> hand = Hand::Create();
  int score = 250;

 protected:
  script::HRESULT InvokeMember(script::DISPID id, std::uint16_t, script::DispParams&, Variant* result) override {
    // id 1 answers with the Hand object and any other id with score.
    if (result) *result = id == 1 ? Variant::Object(hand.get()) : Variant::I4(score);
    return script::S_OK;
  }

 private:
  Seat() : Counted(kClass) {}
  static constexpr std::u16string_view kFixed[] = {u"hand"};
  static constexpr script::MemberName kNames[] = {{u"hand", 1}, {u"score", 2}};
  static inline const script::ScriptClass kClass{.name = "Seat", .members = kNames};
};

using KeptMembers = ScriptFixture;

TEST_F(KeptMembers, FixedMembersAreReadOnceAndChangingOnesEveryTime) {
  const script::Ref<Seat> seat = Seat::Create();
  page.SetGlobal(u"seat", Variant::Object(seat.get()));
  // Making the face costs exactly one Invoke: the read of the fixed hand.
  EXPECT_EQ(seat->invokes, 1) << "the fixed member read when the face was made";
  page.SetGlobal(u"hand", Variant::Object(seat->hand.get()));
  Run(R"(
    check(seat.hand === hand && seat.hand === seat.hand, "the fixed member is the hand's one face");
    var s = 0;
    for (var i = 0; i < 100; ++i) s += seat.hand === hand ? 1 : 0;
    check(s === 100, "read in a loop");
  )");
  EXPECT_EQ(seat->invokes, 1) << "fixed member reads stay inside the engine";

  Run("keep(seat.score);");
  seat->score = 260;
  Run("keep(seat.score, seat.hand.count);");
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0], Variant::I4(260)) << "a changing member is read from the object";
  EXPECT_EQ(kept[1], Variant::I4(13));
  // 1 from making the face plus 2 reads of score gives 3. The seat.hand.count read goes to the
  // Hand's own counters, not the Seat's.
  EXPECT_EQ(seat->invokes, 3);
}

TEST_F(KeptMembers, KeptMembersKeepTheProtocolsAnswers) {
  const script::Ref<Seat> seat = Seat::Create();
  page.SetGlobal(u"seat", Variant::Object(seat.get()));
  // A write to a kept member still goes through a name lookup and Invoke, so Counted's refusal
  // status arrives as the error's number. Delete leaves the kept member in place.
  Run(R"(
    var failed = null;
    try { seat.hand = 1; } catch (e) { failed = e; }
    check(failed !== null && failed.number === -2147352563, "a write is refused with its status: " + failed);
    check(seat.hand.count === 13, "the member is unchanged");
    delete seat.hand;
    check(seat.hand !== undefined && seat.hand.count === 13, "a kept member stays");
    check(Object.keys(seat).length === 0 && JSON.stringify(seat) === "{}", "nothing enumerable");
    check(seat.Hand === undefined && seat.nothing === undefined, "other names are asked, exactly");
    check(String(seat) === "[object Object]", "probes fall through");
  )");
  // Only names the face doesn't keep are looked up; everything that reads hand afterwards is
  // answered by the engine.
  EXPECT_EQ(seat->names, 4) << "hand when made, hand on the write, Hand, nothing";
}

TEST_F(KeptMembers, MethodsAreKeptOnceRead) {
  const script::Ref<Hand> hand = Hand::Create();
  page.SetGlobal(u"hand", Variant::Object(hand.get()));
  // Kept methods are shared function objects: reading hand.step twice gives the same function, and
  // writing to it is refused.
  Run(R"(
    var step = hand.step;
    check(step === hand.step, "the same function");
    check(hand.step() === 14 && hand.step() === 15, "called as a method");
    var failed = null;
    try { hand.step(); } catch (e) { failed = e; }
    check(failed !== null && /0x80004005/.test(failed.message), "a failing method still throws: " + failed);
    check(step() === undefined, "through the function object the status is S_OK");
    failed = null;
    try { hand.step = null; } catch (e) { failed = e; }
    check(failed !== null && hand.step === step, "a write is refused");
  )");
  // step read once (name, get), three calls, the refused write (name, put);
  // the function object runs the method without Invoke.
  EXPECT_EQ(hand->names, 2);
  EXPECT_EQ(hand->invokes, 5);
}

TEST_F(KeptMembers, AFaceMadeAgainKeepsItsMembersAgain) {
  const script::Ref<Seat> seat = Seat::Create();
  page.SetGlobal(u"seat", Variant::Object(seat.get()));
  Run("seat = null;");
  // Collect the face (nothing holds it; its native data lets go of the
  // object on an idle), then hand the object over again.
  for (int i = 0; i < 200 && seat->RefCount() > 1; ++i) {
    JSGarbageCollect(page.context());
    page.Evaluate("var junk = []; for (var i = 0; i < 10000; ++i) junk.push({ a: i }); junk = null;", "junk.js");
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
  }
  // If the first face still held the object, the next SetGlobal could reuse that face, and invokes
  // would stay at 1.
  ASSERT_EQ(seat->RefCount(), 1) << "the first face was collected";
  page.SetGlobal(u"seat", Variant::Object(seat.get()));
  // One read of the fixed member for each face made: one for the first face, one for the new one.
  EXPECT_EQ(seat->invokes, 2) << "a new face read the fixed member again";
  page.SetGlobal(u"hand", Variant::Object(seat->hand.get()));
  Run("check(seat.hand === hand && seat.score === 250, 'the members of a face made again');");
}

}  // namespace
}  // namespace balvek::webview
