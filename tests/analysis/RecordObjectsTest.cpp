// The record information, player and hand objects as page script sees them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "analysis/ArrayElements.h"
#include "analysis/FakeWebView.h"
#include "analysis/IDispatchLogInfoImpl.h"
#include "analysis/IDispatchPlayerImpl.h"
#include "analysis/IDispatchTehaiImpl.h"
#include "fakes/DebugLogListener.h"
#include "fakes/FakePageObject.h"
#include "fakes/RecordingDialogs.h"
#include "script/ArgumentBlock.h"

namespace balvek::analysis {
namespace {

using namespace script;
using fakes::FakePageObject;
using test::Elements;
using test::FakeWebView;

// Invokes the member with no arguments and returns the raw HRESULT, so tests can pass a null
// result slot or other call flags and check the refusal; the flags default to a property read.
HRESULT Read(Dispatch& object, DISPID id, Variant* result, std::uint16_t flags = DISPATCH_PROPERTYGET) {
  return object.Invoke(id, IID_NULL, 0, flags, nullptr, result, nullptr, nullptr);
}

// Reads a member and expects S_OK, naming the dispid if it fails; on failure the
// default-constructed Variant is returned, so later comparisons fail too.
Variant Get(Dispatch& object, DISPID id, std::uint16_t flags = DISPATCH_PROPERTYGET) {
  Variant value;
  EXPECT_EQ(Read(object, id, &value, flags), S_OK) << id;
  return value;
}

// Looks up one name and checks the status. The id starts at 12345 so the test can tell whether the
// object wrote the slot: an unknown name must come back as DISPID_UNKNOWN, not as 12345.
DISPID IdOf(Dispatch& object, const char16_t* name, HRESULT expected = S_OK) {
  const char16_t* names[] = {name};
  DISPID id = 12345;
  EXPECT_EQ(object.GetIDsOfNames(IID_NULL, names, 1, 0, &id), expected);
  return id;
}

// page is declared before webView, so it is constructed first and the fake web view gets a live
// pointer. MakesArrays runs in the constructor body, after both members exist.
struct Page {
  Page() { page->MakesArrays(); }
  Ref<FakePageObject> page = FakePageObject::Create();
  FakeWebView webView{page.get()};
};

// The record name is split at "&tw=": "file" is the part before it, "tw" is the number after it (2
// here), and "filetw" is the whole name. The game type and lobby come from the fields set above,
// each under a w- and a dw- name.
TEST(LogInfoObjectTest, PropertiesFromTheRecordName) {
  const Ref<IDispatchLogInfoImpl> info = IDispatchLogInfoImpl::Create();
  info->name = u"2011010100gm-0009-0000-1a2b3c4d&tw=2";
  info->gameType = 9;
  info->lobby = 1234;
  struct Case {
    const char16_t* name;
    Variant value;
  } cases[] = {
      {u"file", Variant::String(Bstr(u"2011010100gm-0009-0000-1a2b3c4d"))},
      {u"wGameType", Variant::I4(9)},
      {u"wLobbyID", Variant::I4(1234)},
      {u"tw", Variant::I4(2)},
      {u"dwGameType", Variant::I4(9)},
      {u"dwLobbyID", Variant::I4(1234)},
      {u"cache", Variant::Missing()},
      {u"filetw", Variant::String(Bstr(u"2011010100gm-0009-0000-1a2b3c4d&tw=2"))},
  };
  // Ids are handed out in the order of the cases table, from 101 upward, so reordering the table
  // breaks the test.
  DISPID expected_id = 101;
  for (const auto& c : cases) {
    // SCOPED_TRACE needs narrow text, so the char16_t name is copied one code unit at a time; this
    // is exact for these ASCII names.
    SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
    const DISPID id = IdOf(*info, c.name);
    EXPECT_EQ(id, expected_id++);
    EXPECT_EQ(Get(*info, id), c.value);
  }
  // The name is read again at each call, not kept from an earlier split. A name without "&tw="
  // comes back whole as "file" (id 101).
  info->name = u"abc";
  EXPECT_EQ(Get(*info, 101), Variant::String(Bstr(u"abc")));
}

TEST(LogInfoObjectTest, OnlyReadsWithASlotAndUnknownIds) {
  const Ref<IDispatchLogInfoImpl> info = IDispatchLogInfoImpl::Create();
  info->name = u"2011010100gm-0009-0000-1a2b3c4d&tw=2";
  Variant value = Variant::I4(7);
  // Id 104 is refused with DISP_E_ARRAYISLOCKED when there is no result slot, or when the flags
  // are only METHOD or only PUT. Unknown id 999 with METHOD gets the same status, so the flag
  // check comes before the id lookup.
  EXPECT_EQ(Read(*info, 104, nullptr), DISP_E_ARRAYISLOCKED);
  EXPECT_EQ(Read(*info, 104, &value, DISPATCH_METHOD), DISP_E_ARRAYISLOCKED);
  EXPECT_EQ(Read(*info, 104, &value, DISPATCH_PROPERTYPUT), DISP_E_ARRAYISLOCKED);
  EXPECT_EQ(Read(*info, 999, &value, DISPATCH_METHOD), DISP_E_ARRAYISLOCKED);
  EXPECT_EQ(value, Variant::I4(7));  // refused before the slot is touched
  // A METHOD and PROPERTYGET combination is accepted: the get bit is enough. Id 104 is "tw", which
  // gives 2 for this name.
  EXPECT_EQ(Read(*info, 104, &value, DISPATCH_METHOD | DISPATCH_PROPERTYGET), S_OK);
  EXPECT_EQ(value, Variant::I4(2));

  // The listener only collects debug lines written after it is made, so the refusals above are not
  // in it.
  testing::DebugLogListener log;
  // Id 0 is not a member: the result is reset to an empty Variant, and a line with the dispid in
  // decimal and hex and the argument count is logged.
  EXPECT_EQ(Read(*info, 0, &value), DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(value, Variant());
  // Name lookup is case-sensitive: "File" fails, the id slot becomes DISPID_UNKNOWN, and the name
  // is logged with a CRLF ending.
  EXPECT_EQ(IdOf(*info, u"File", DISP_E_MEMBERNOTFOUND), DISPID_UNKNOWN);
  EXPECT_TRUE(log.Saw("IDispatchLogInfoImpl UNKNOWN Invoke dispid=0/0x0 cArg=0"));
  EXPECT_TRUE(log.Saw("IDispatchLogInfoImpl GetIDsOfNames UNKNOWN File\r\n"));
}

TEST(PlayerObjectTest, PropertiesValueAndHand) {
  Page page;
  const Ref<IDispatchPlayerImpl> player = IDispatchPlayerImpl::Create(page.webView.handle());
  ASSERT_TRUE(player);
  // Making the player makes exactly one request to the web view.
  EXPECT_EQ(page.webView.asked, 1);
  // Values when made.
  EXPECT_EQ(Get(*player, 102), Variant::I4(0));
  // Defaults at creation: dan 0, rate 1500, and sx 'C', returned as its character code in an I4.
  EXPECT_EQ(Get(*player, 103), Variant::I4(1500));
  EXPECT_EQ(Get(*player, 104), Variant::I4('C'));
  // The fields are public and read again on each Invoke, so assignments show up in the next read.
  player->name = u"\u9EBB";
  player->dan = 12;
  player->rate = 1875;
  player->sx = 'F';
  player->ten = 240;
  struct Case {
    const char16_t* name;
    DISPID id;
    Variant value;
  } cases[] = {
      {u"un", 101, Variant::String(Bstr(u"\u9EBB"))}, {u"dan", 102, Variant::I4(12)},
      {u"rate", 103, Variant::I4(1875)},             {u"sx", 104, Variant::I4('F')},
      {u"ten", 105, Variant::I4(240)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IdOf(*player, c.name), c.id);
    EXPECT_EQ(Get(*player, c.id), c.value);
  }
  // DISPID_VALUE returns the player itself as a dispatch, not a copy.
  EXPECT_EQ(Get(*player, DISPID_VALUE).dispatch(), player.get());
  EXPECT_EQ(IdOf(*player, u"tehai"), 106);
  const Variant hand = Get(*player, 106);
  // Id 106 ("tehai") returns the player's hand object.
  EXPECT_EQ(hand.dispatch(), static_cast<Dispatch*>(&player->hand()));
  // The hand read holds its own reference: the player's and this one.
  EXPECT_EQ(player->hand().AddRef(), 3u);
  player->hand().Release();
  // The tehai field and hand() are one object seen through two types.
  EXPECT_EQ(&player->tehai, static_cast<hand::Tehai*>(&player->hand()));

  // The player refuses a missing result slot and a method call the same way as the record
  // information. Id 107 is past its last member.
  EXPECT_EQ(Read(*player, 101, nullptr), DISP_E_ARRAYISLOCKED);
  Variant value;
  EXPECT_EQ(Read(*player, 101, &value, DISPATCH_METHOD), DISP_E_ARRAYISLOCKED);
  EXPECT_EQ(Read(*player, 107, &value), DISP_E_MEMBERNOTFOUND);
}

// With no page object the web view cannot provide a script, so neither Create returns an object.
// Each failed Create shows one error box, owned by the web view handle and with an empty caption.
TEST(PlayerObjectTest, WithoutAPageObjectNothingIsMade) {
  testing::RecordingDialogs dialogs;
  FakeWebView webView(nullptr);
  EXPECT_FALSE(IDispatchTehaiImpl::Create(webView.handle()));
  EXPECT_FALSE(IDispatchPlayerImpl::Create(webView.handle()));
  ASSERT_EQ(dialogs.boxes.size(), 2u);
  EXPECT_EQ(dialogs.boxes[0].text, "GETSCRIPT FAILED");
  EXPECT_EQ(dialogs.boxes[0].owner, webView.handle());
  EXPECT_EQ(dialogs.boxes[0].caption, "");
  EXPECT_EQ(dialogs.boxes[0].flags, platform::MB_ICONERROR);
}

// Each object logs a DESTRUCT line when freed. The hand's reference on the page object is dropped
// along with the player.
TEST(RecordObjectsTest, DestructionLinesAndThePageObjectReleased) {
  testing::DebugLogListener log;
  Page page;
  {
    const Ref<IDispatchPlayerImpl> player = IDispatchPlayerImpl::Create(page.webView.handle());
    const Ref<IDispatchLogInfoImpl> info = IDispatchLogInfoImpl::Create();
    // Counts 3 with this AddRef probe included.
    EXPECT_EQ(page.page->AddRef(), 3u);  // the test's and the hand's
    page.page->Release();
  }
  // Here the count is 2: the Page's reference plus the probe, so the hand has released its
  // reference.
  EXPECT_EQ(page.page->AddRef(), 2u);
  page.page->Release();
  EXPECT_TRUE(log.Saw("IDispatchPlayerImpl DESTRUCT\r\n"));
  EXPECT_TRUE(log.Saw("IDispatchTehaiImpl DESTRUCT\r\n"));
  EXPECT_TRUE(log.Saw("IDispatchLogInfoImpl DESTRUCT\r\n"));
}

// m1 m2 m2 m3, p1 x3, p9 x3, s1 x3: waits on m2 only, of which it holds two.
constexpr std::int32_t kReady[13] = {0, 4, 5, 8, 36, 37, 38, 68, 69, 70, 72, 73, 74};

// Builds a hand on the page, deals it the 13 tiles of kReady, and runs UpdateSyanten1 once, so
// every test starts from the ready hand described above. page is declared before hand, so the web
// view exists when the constructor's initializer creates the hand.
struct HandFixture : ::testing::Test {
  HandFixture() : hand(IDispatchTehaiImpl::Create(page.webView.handle())) {
    hand->SetHaipai(std::span<const std::int32_t, 13>(kReady));
    hand->UpdateSyanten1();
  }
  Page page;
  Ref<IDispatchTehaiImpl> hand;
};

// Named members take ids 100 to 106, and numeric names map to 200 plus the slot for slots 0 to 13.
// Leading zeros are allowed ("007" gives 207) and the empty name reads as slot 0. Numbers past 13,
// including ones that overflow, give DISP_E_BADINDEX. Other text, including a sign or different
// letter case, gives DISP_E_MEMBERNOTFOUND. Each failure writes -1.
TEST_F(HandFixture, NamesAndNumericSlotNames) {
  struct Case {
    const char16_t* name;
    DISPID id;
    HRESULT status;
  } cases[] = {
      {u"length", 100, S_OK},          {u"sort", 101, S_OK},       {u"syanten", 102, S_OK},
      {u"machi", 103, S_OK},           {u"machiCount", 104, S_OK}, {u"furiten", 105, S_OK},
      {u"toArray", 106, S_OK},         {u"0", 200, S_OK},          {u"13", 213, S_OK},
      {u"007", 207, S_OK},             {u"", 200, S_OK},           {u"14", -1, DISP_E_BADINDEX},
      {u"99999999999", -1, DISP_E_BADINDEX}, {u"Length", -1, DISP_E_MEMBERNOTFOUND},
      {u"1a", -1, DISP_E_MEMBERNOTFOUND},    {u"-1", -1, DISP_E_MEMBERNOTFOUND},
  };
  testing::DebugLogListener log;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(IdOf(*hand, c.name, c.status), c.id);
  }
  // Several names: every slot filled, the status of the last failing name.
  const char16_t* names[] = {u"sort", u"x", u"14", u"0"};
  DISPID ids[4];
  // "x" fails with member-not-found and "14" with bad-index; "0" after them succeeds, yet the call
  // still returns the last failure, DISP_E_BADINDEX, while "0" still gets id 200.
  EXPECT_EQ(hand->GetIDsOfNames(IID_NULL, names, 4, 0, ids), DISP_E_BADINDEX);
  EXPECT_THAT(ids, ::testing::ElementsAre(101, -1, -1, 200));
  const std::vector<std::string> lines = log.Lines();
  EXPECT_THAT(lines, ::testing::Contains("IDispatchTehaiImpl GetIDsOfNames UNKNOWN Length\r\n"));
  EXPECT_THAT(lines, ::testing::Contains("IDispatchTehaiImpl GetIDsOfNames UNKNOWN x\r\n"));
  // Out-of-range numeric names are not logged as unknown; only non-numeric names are.
  for (const std::string& line : lines) EXPECT_EQ(line.find("UNKNOWN 14"), std::string::npos);
}

TEST_F(HandFixture, SyantenFollowsTheTileCount) {
  EXPECT_EQ(hand->nHai, 13);
  EXPECT_EQ(Get(*hand, 100), Variant::I4(13));
  // syanten is called as a method; the ready 13-tile hand gives 0.
  EXPECT_EQ(Get(*hand, 102, DISPATCH_METHOD), Variant::I4(0));
  // Tile 6 is of the same kind as tiles 4 and 5 (6 / 4 == 1). The 14-tile hand is recomputed with
  // UpdateSyanten2 and gives -1.
  hand->AddHai(6);  // m2 completes the hand
  hand->UpdateSyanten2();
  EXPECT_EQ(Get(*hand, 102, DISPATCH_METHOD), Variant::I4(-1));
  hand->RemoveHai(6);
  // No update call follows these removals, and the read still gives -1.
  hand->RemoveHai(0);  // 12 tiles, 12 % 3 == 0: still the 3n+2 number
  EXPECT_EQ(Get(*hand, 102, DISPATCH_METHOD), Variant::I4(-1));
}

TEST_F(HandFixture, WaitsTheirCountAndFuriten) {
  const Variant machi = Get(*hand, 103, DISPATCH_METHOD);
  // machi returns an array of tile kinds. Its only element is 1, the kind of tiles 4, 5 and 6
  // (each index / 4).
  EXPECT_THAT(Elements(machi), ::testing::ElementsAre(Variant::I4(1)));
  // machiCount gives 2 for the one waited kind, two of whose tiles (4 and 5) are already in the
  // hand.
  EXPECT_EQ(Get(*hand, 104, DISPATCH_METHOD), Variant::I4(2));
  EXPECT_EQ(Get(*hand, 105, DISPATCH_METHOD), Variant::Bool(false));
  // Tile 6 of the waited kind is marked as discarded. Tile 0 is swapped for tile 1, both of kind
  // 0, so the waits stay the same; after UpdateSyanten1 furiten reports true.
  hand->MarkDahai(6);
  hand->RemoveHai(0);
  hand->AddHai(1);  // a changed hand, same waits, a wait discarded
  hand->UpdateSyanten1();
  const Variant furiten = Get(*hand, 105, DISPATCH_METHOD);
  // The result must be a real VT_BOOL holding VARIANT_TRUE, not just any nonzero value.
  EXPECT_EQ(furiten.vt(), VT_BOOL);
  EXPECT_EQ(furiten.boolVal(), VARIANT_TRUE);
}

TEST_F(HandFixture, ToArraySlotsAndSort) {
  hand->RemoveHai(0);
  hand->RemoveHai(4);
  // Three removals leave 10 tiles. toArray returns exactly nHai elements, in slot order.
  hand->RemoveHai(74);  // 10 tiles
  const Variant array = Get(*hand, 106, DISPATCH_METHOD);
  std::vector<Variant> expected;
  for (int i = 0; i < 10; ++i) expected.push_back(Variant::I4(hand->slots[i]));
  EXPECT_EQ(Elements(array), expected);
  // Slots past the tile count hold 255; slots 12 and 13 are at ids 212 and 213.
  EXPECT_EQ(Get(*hand, 212), Variant::I4(255));
  EXPECT_EQ(Get(*hand, 213), Variant::I4(255));

  // sort is called as a method and returns an empty Variant. Afterwards the first 10 slots hold
  // tile indices below 136 in strictly increasing order, and slots 10 to 13 keep 255.
  EXPECT_EQ(Get(*hand, 101, DISPATCH_METHOD), Variant());
  for (int i = 0; i < 14; ++i) {
    const std::int32_t slot = Get(*hand, 200 + i).i4();
    if (i < 10) {
      EXPECT_LT(slot, 136);
      if (i > 0) {
        // Id 199 + i is the previous slot, i - 1.
        EXPECT_GT(slot, Get(*hand, 199 + i).i4());
      }
    } else {
      EXPECT_EQ(slot, 255);
    }
  }
}

TEST_F(HandFixture, CallFormsAndRefusals) {
  testing::DebugLogListener log;
  Variant value = Variant::I4(-9);
  // Unlike the record information, the hand answers DISP_E_MEMBERNOTFOUND to a method call on a
  // property or slot, to a missing result slot, to PUT alone, and to id 300, which is past slot
  // 213. Only GET combined with PUT gets DISP_E_ARRAYISLOCKED. None of these calls writes value.
  EXPECT_EQ(Read(*hand, 100, &value, DISPATCH_METHOD), DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(Read(*hand, 205, &value, DISPATCH_METHOD), DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(Read(*hand, 100, nullptr), DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(Read(*hand, 205, nullptr), DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(Read(*hand, 205, &value, DISPATCH_PROPERTYGET | DISPATCH_PROPERTYPUT), DISP_E_ARRAYISLOCKED);
  EXPECT_EQ(Read(*hand, 205, &value, DISPATCH_PROPERTYPUT), DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(Read(*hand, 300, &value, DISPATCH_PROPERTYPUT), DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(Read(*hand, 300, &value), DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(value, Variant::I4(-9));
  // A method without a slot runs and writes nothing.
  EXPECT_EQ(Read(*hand, 102, nullptr, DISPATCH_METHOD), S_OK);
  // A method read as a property is a function object that runs it.
  const Variant function = Get(*hand, 104);
  ASSERT_EQ(function.vt(), VT_DISPATCH);
  Variant count;
  EXPECT_EQ(function.dispatch()->Invoke(DISPID_VALUE, IID_NULL, 0, DISPATCH_METHOD, nullptr, &count, nullptr,
                                        nullptr),
            S_OK);
  EXPECT_EQ(count, Variant::I4(2));
  const std::vector<std::string> lines = log.Lines();
  // Logged dispids appear in decimal and in uppercase hex, for example 205/0xCD.
  EXPECT_THAT(lines, ::testing::Contains("IDispatchTehaiImpl UNKNOWN Invoke dispid=100/0x64 cArg=0"));
  EXPECT_THAT(lines, ::testing::Contains("IDispatchTehaiImpl UNKNOWN Invoke dispid=205/0xCD cArg=0"));
  EXPECT_THAT(lines, ::testing::Contains("IDispatchTehaiImpl UNKNOWN Invoke dispid=300/0x12C cArg=0"));
  // Of the two calls on id 300, exactly one writes the unknown-dispid line.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "IDispatchTehaiImpl UNKNOWN Invoke dispid=300/0x12C cArg=0"), 1);
}

}  // namespace
}  // namespace balvek::analysis
