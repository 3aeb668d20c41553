/*
 * Exposes one seat to page script. Each member name maps to a DISPID, and InvokeMember answers an
 * id with a Player field or the seat's hand. Create builds the hand first and makes no player when
 * it cannot. DISPID_VALUE returns the object itself.
 */
#include "analysis/IDispatchPlayerImpl.h"

namespace balvek::analysis {
namespace {

using namespace script;

// These ids are the ones kMembers binds to the six names.
constexpr DISPID kUn = 101, kDan = 102, kRate = 103, kSx = 104, kTen = 105, kTehai = 106;

constexpr MemberName kMembers[] = {
    {u"un", kUn}, {u"dan", kDan}, {u"rate", kRate}, {u"sx", kSx}, {u"ten", kTen}, {u"tehai", kTehai},
};

// tehai is the only member listed as fixed.
constexpr std::u16string_view kFixed[] = {u"tehai"};

const ScriptClass kClass{.name = "IDispatchPlayerImpl",
                         .members = kMembers,
                         .destructLine = "IDispatchPlayerImpl DESTRUCT\r\n"};

}  // namespace

Ref<IDispatchPlayerImpl> IDispatchPlayerImpl::Create(platform::WindowHandle webView) {
  Ref<IDispatchTehaiImpl> hand = IDispatchTehaiImpl::Create(webView);
  if (!hand) return nullptr;
  return Ref<IDispatchPlayerImpl>::Adopt(new IDispatchPlayerImpl(std::move(hand)));
}

// The Player part binds to the hand before hand_ takes it over; both name the
// same object, which hand_ keeps alive.
IDispatchPlayerImpl::IDispatchPlayerImpl(Ref<IDispatchTehaiImpl> hand)
    : ReadOnlyObject(kClass), record::Player(*hand), hand_(std::move(hand)) {}

std::span<const std::u16string_view> IDispatchPlayerImpl::FixedMemberNames() const { return kFixed; }

bool IDispatchPlayerImpl::KnowsId(DISPID id) const {
  // DISPID_VALUE is accepted on top of the named members.
  return id == DISPID_VALUE || ReadOnlyObject::KnowsId(id);
}

// wFlags and params are not consulted: every known id reads a value, whatever kind of call is
// made.
HRESULT IDispatchPlayerImpl::InvokeMember(DISPID id, std::uint16_t, DispParams&, Variant* result) {
  switch (id) {
    case DISPID_VALUE:
      *result = Variant::Object(this);
      break;
    case kUn:
      *result = Variant::String(Bstr(name));
      break;
    case kDan:
      *result = Variant::I4(dan);
      break;
    case kRate:
      *result = Variant::I4(rate);
      break;
    case kSx:
      *result = Variant::I4(sx);
      break;
    case kTen:
      *result = Variant::I4(ten);
      break;
    case kTehai:
      *result = Variant::Object(hand_.get());
      break;
  }
  return S_OK;
}

}  // namespace balvek::analysis
