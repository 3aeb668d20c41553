/*
 * Runs page script against the external object made for a web view window, and checks what that
 * object does in both directions. The fixture installs an external provider, so each document
 * builds its object only when the page first reads external, and counts the builds. The web view
 * window is created as a child of RecordingMainWindow, and the named commands that startGame and
 * trayPopup post end up in that window's list. Results come from the page's check calls and thrown
 * error numbers, from native IDispatch calls, and from the debug log.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "platform/Messages.h"
#include "platform/Window.h"
#include "webview/ExternalObject.h"
#include "webview/ScriptFixture.h"

namespace balvek::webview {
namespace {

using script::Variant;

// The main window's side of startGame and trayPopup: records each named
// command with a copy of its text, made while the text is valid.
struct Request {
  std::string command;
  // A null text pointer and an empty text both leave text as u"", so hasText is the only way to
  // tell them apart.
  bool hasText;
  std::u16string text;
};

class RecordingMainWindow final : public platform::MessageHandler {
 public:
  platform::LRESULT HandleMessage(platform::WindowHandle, std::uint32_t message, platform::WPARAM wParam,
                                  platform::LPARAM lParam) override {
    // wParam carries the command's text and lParam its name. Both pointers are only good for the
    // length of this call, which is why the push_back copies them right away.
    if (message == platform::WM__NAMED_COMMAND) {
      const auto* text = reinterpret_cast<const char16_t*>(wParam);
      requests.push_back({reinterpret_cast<const char*>(lParam), text != nullptr, text ? text : u""});
    }
    return 0;
  }
  std::vector<Request> requests;
  // Declared after requests, so the window is destroyed first and can never deliver a message into
  // a destroyed vector.
  platform::Window window{*this};
};

// Handler for the fixture's web view window. It answers every message, GETSCRIPT included, with 0,
// so the external object bound to it has no page script object to hand out.
class NoMessages final : public platform::MessageHandler {
 public:
  platform::LRESULT HandleMessage(platform::WindowHandle, std::uint32_t, platform::WPARAM, platform::LPARAM) override {
    return 0;
  }
};

class External : public ScriptFixture {
 protected:
  External() {
    // The page calls this provider on the first read of external in a document. made counts the
    // calls.
    page.SetExternalProvider([this] {
      ++made;
      return script::Ref<script::Dispatch>(IDispatchBrowserExternalImpl::Create(webView.handle()));
    });
  }
  RecordingMainWindow mainWindow;
  NoMessages webViewHandler;
  // Must be declared after mainWindow, because its parent handle is read from mainWindow.window
  // while it is being constructed.
  platform::Window webView{webViewHandler, mainWindow.window.handle()};
  int made = 0;
};

// made stays 0 until script touches external. Reading it twice, once as external and once as
// window.external, still calls the provider only once.
TEST_F(External, MadeOncePerDocumentOnFirstUse) {
  EXPECT_EQ(made, 0);
  Run("var e = external; check(e === window.external, 'same object');");
  EXPECT_EQ(made, 1);
}

// status turns the thrown error's number into unsigned hex so it can be compared as text.
// CREATEINSTANCE fails here because the fixture's web view answers GETSCRIPT with 0. A bad command
// read through the detached function object yields undefined instead of throwing.
TEST_F(External, CommandVersionAndItsFailures) {
  Run(R"(
    function status(f) { try { f(); return "ok"; } catch (e) { return (e.number >>> 0).toString(16); } }
    var e = external;
    check(e.mjCommand("VERSION") === 1.03, "VERSION is the number 1.03");
    check(typeof e.mjCommand("VERSION") === "number", "a number, not a string");
    check(status(function () { e.mjCommand("version"); }) === "80020003", "lower case is unknown");
    check(status(function () { e.mjCommand(1); }) === "80020003", "a number is no command");
    check(status(function () { e.mjCommand(); }) === "80020003", "no command");
    check(status(function () { e.mjCommand("CREATEINSTANCE::LOGANA1.0"); }) === "80020003",
          "no page script object for the hands: no analyzer");
    check(status(function () { e.mjCommand("CREATEINSTANCE::logana1.0"); }) === "80020003", "exact commands");
    check(e.mjCommand("nonsense", "VERSION") === 1.03, "the last argument is the command");
    var f = e.mjCommand;
    check(f("VERSION") === 1.03, "read as a value, still the command");
    check(f("version") === undefined, "through the function object: no failure");
    check(e.MjCommand === undefined && e.mjcommand === undefined, "exact names");
  )");
}

// A web view window that hands out the page script object.
class PageWebView final : public platform::MessageHandler {
 public:
  explicit PageWebView(ScriptContext& page) : page_(page) {}
  platform::LRESULT HandleMessage(platform::WindowHandle, std::uint32_t message, platform::WPARAM,
                                  platform::LPARAM lParam) override {
    // Hands out the page's global object for GETSCRIPT and answers 0 to everything else.
    if (message == platform::WM__NAMED_COMMAND && std::string_view(reinterpret_cast<const char*>(lParam)) == "GETSCRIPT")
      return reinterpret_cast<platform::LRESULT>(page_.GlobalObject().Detach());
    return 0;
  }

 private:
  ScriptContext& page_;
};

TEST_F(External, CreateInstanceMakesANewObjectEachTime) {
  PageWebView handler(page);
  platform::Window pageWebView(handler, mainWindow.window.handle());
  // This object is bound to pageWebView, not to the fixture's webView, so its CREATEINSTANCE can
  // obtain a page script object. It is exposed under its own global name, so the external provider
  // is not involved.
  page.SetGlobal(u"made", Variant::Object(IDispatchBrowserExternalImpl::Create(pageWebView.handle()).get()));
  Run(R"(
    var a = made.mjCommand("CREATEINSTANCE::LOGANA1.0"), b = made.mjCommand("CREATEINSTANCE::LOGANA1.0");
    check(typeof a === "object" && a !== b, "two analyzers");
    check(a.nTotal === 0 && a.nProgress === 0 && typeof a.analyze === "function", "an analyzer");
    check(typeof a.cache.get === "function", "with its cache object");
    var f = made.mjCommand("CREATEINSTANCE::FILE1.0"), g = made.mjCommand("CREATEINSTANCE::FILE1.0");
    check(typeof f === "object" && f !== g, "two file objects");
    check(typeof f.open === "function" && typeof f.write === "function", "a file object");
  )");
}

TEST_F(External, StartGameAndTrayPopupReachTheMainWindow) {
  Run(R"(
    check(external.startGame("2026010100gm-0009-0000-aaaa") === undefined, "no value");
    external.startGame();
    external.startGame(7);
    external.startGame("a", "b");
    external.trayPopup("hello");
    external.trayPopup(null);
  )");
  // Six calls in the script give six requests, in call order.
  const std::vector<Request>& r = mainWindow.requests;
  ASSERT_EQ(r.size(), 6u);
  EXPECT_EQ(r[0].command, "STARTGAME");
  EXPECT_TRUE(r[0].hasText);
  EXPECT_EQ(r[0].text, u"2026010100gm-0009-0000-aaaa");
  // Calls 1 to 3 pass no argument, a number, and two strings. Each still posts STARTGAME, but none
  // of them carries text.
  for (int i : {1, 2, 3}) {
    EXPECT_EQ(r[i].command, "STARTGAME");
    EXPECT_FALSE(r[i].hasText) << i;
  }
  EXPECT_EQ(r[4].command, "TRAYPOPUP");
  EXPECT_EQ(r[4].text, u"hello");
  // trayPopup(null) still posts a command, but with a null text pointer.
  EXPECT_FALSE(r[5].hasText);
}

TEST_F(External, NamesAndInterfacesFromNativeCode) {
  const script::Ref<IDispatchBrowserExternalImpl> e = IDispatchBrowserExternalImpl::Create(webView.handle());
  // Starts out non-null, so the next check proves the failed QueryInterface clears the out
  // pointer.
  void* ex = reinterpret_cast<void*>(1);
  EXPECT_EQ(e->QueryInterface(script::IID_IDispatchEx, &ex), script::E_NOINTERFACE);
  EXPECT_EQ(ex, nullptr);
  const char16_t* names[] = {u"trayPopup", u"nope", u"mjCommand"};
  script::DISPID ids[3];
  // The call fails as a whole if any name is unknown, yet it still fills in the ids of the names
  // it does know.
  EXPECT_EQ(e->GetIDsOfNames(script::IID_NULL, names, 3, 0, ids), script::DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(ids[0], 1005);
  EXPECT_EQ(ids[1], script::DISPID_UNKNOWN);
  EXPECT_EQ(ids[2], 1001);
  script::DispParams none;
  Variant result;
  // An id that matches no member is refused, even when called as a method.
  EXPECT_EQ(e->Invoke(1008, script::IID_NULL, 0, script::DISPATCH_METHOD, &none, &result, nullptr, nullptr),
            script::DISP_E_MEMBERNOTFOUND);
  // mjCommand can't be written: a property put on its id is refused.
  EXPECT_EQ(e->Invoke(1001, script::IID_NULL, 0, script::DISPATCH_PROPERTYPUT, &none, &result, nullptr, nullptr),
            script::DISP_E_MEMBERNOTFOUND);
}

// Tiles 1-9m, 1-4p (one of each kind 0..12): ready, waiting on 4p.
constexpr const char* kReadyHand = "var ready = [0, 4, 8, 12, 16, 20, 24, 28, 32, 36, 40, 44, 48];";

// Tiles may be passed as one array or as separate arguments. Only the first 14 are read, and
// absent slots count as empty. A non-integer inside an array is no tile. As a direct argument, a
// fraction or a string gives a different failure status than an out-of-range integer such as 136
// or -1. A lone 255 is accepted as no tile.
TEST_F(External, Syanten14BothArgumentForms) {
  Run(std::string(kReadyHand) + R"(
    function status(f) { try { f(); return "ok"; } catch (e) { return (e.number >>> 0).toString(16); } }
    var c = external.mjCalcSyanten14;
    check(external.mjCalcSyanten14() === -1, "empty hand is complete");
    check(external.mjCalcSyanten14(ready) === 0, "ready hand");
    check(external.mjCalcSyanten14.apply(external, ready) === 0, "same tiles positionally");
    check(external.mjCalcSyanten14.apply(external, ready.slice().reverse()) === 0, "order does not matter");
    check(external.mjCalcSyanten14(ready.concat([49])) === -1, "complete hand");
    check(external.mjCalcSyanten14(ready.concat([255, 100, 101, 102, 103, 104, 105])) === 0, "only 14 read");
    var noLength = {};
    ready.forEach(function (t, i) { noLength[i] = t; });
    check(external.mjCalcSyanten14(noLength) === 0, "no length: 0..13 read, absent ones empty");
    check(external.mjCalcSyanten14(ready.concat([1.5])) === 0, "fraction in an array: no tile");
    check(status(function () { external.mjCalcSyanten14(136); }) === "80004005", "136");
    check(status(function () { external.mjCalcSyanten14(-1); }) === "80004005", "-1");
    check(status(function () { external.mjCalcSyanten14(1.5); }) === "80020005", "1.5");
    check(status(function () { external.mjCalcSyanten14("1"); }) === "80020005", "a string");
    check(external.mjCalcSyanten14(255) === -1, "255 is no tile");
    check(external.mjCalcSyanten14(0) === 0, "one integer is one tile");
  )");
}

// In the positional form the arguments are read from last to first: the last one is kind 0 and the
// first is kind 33. Reversing the array therefore matches passing the original positionally. A
// count of 5 fails when passed positionally but is accepted inside an array.
TEST_F(External, Syanten34BothArgumentFormsAndPositionalOrder) {
  Run(R"(
    function status(f) { try { f(); return "ok"; } catch (e) { return (e.number >>> 0).toString(16); } }
    var counts = [];
    for (var k = 0; k < 34; ++k) counts.push(k < 13 ? 1 : 0);
    var calc = function (args) { return external.mjCalcSyanten34.apply(external, args); };
    check(external.mjCalcSyanten34() === 0, "empty counts");
    check(external.mjCalcSyanten34(counts) === 0, "array form");
    check(calc(counts.slice().reverse()) === 0, "the last argument is kind 0");
    check(calc(counts) === external.mjCalcSyanten34(counts.slice().reverse()), "the first argument is kind 33");
    check(calc(counts) !== 0, "and that is another hand");
    check(status(function () { external.mjCalcSyanten34(5); }) === "80004005", "count 5 positionally");
    check(status(function () { external.mjCalcSyanten34(1.5); }) === "80020005", "fraction");
    check(status(function () { external.mjCalcSyanten34([5]); }) === "ok", "count 5 in an array");
    check(external.mjCalcSyanten34(1) === external.mjCalcSyanten34([1]), "one integer is the count of kind 0");
  )");
}

}  // namespace
}  // namespace balvek::webview

#include "fakes/DebugLogListener.h"

namespace balvek::webview {
namespace {

TEST_F(External, DiagnosticLines) {
  // Created before Run, so it captures the construction line logged on external's first read.
  testing::DebugLogListener log;
  Run(R"(
    external.mjCalcSyanten14();
    external.mjCalcSyanten14([4, 8]);
    external.startGame("x", "y");
    external.trayPopup();
    external.Nope;
  )");
  // Closing the page releases the external object, which is what makes the Destruct line appear.
  page.Close();
  EXPECT_TRUE(log.Saw("IDispatchBrowserExternalImpl Construct\r\n"));
  // An empty call logs all fourteen slots as 255. A two-tile array logs 4,8 followed by twelve
  // 255s.
  EXPECT_TRUE(log.Saw("CalcSyanten14 255,255,255,255,255,255,255,255,255,255,255,255,255,255\r\n"));
  EXPECT_TRUE(log.Saw("CalcSyanten14 4,8,255,255,255,255,255,255,255,255,255,255,255,255\r\n"));
  // c matches the number of arguments of the logged call: 2 for startGame("x", "y") and 0 for
  // trayPopup().
  EXPECT_TRUE(log.Saw("__startGame c=2 V_VT=8\r\n"));
  EXPECT_TRUE(log.Saw("__trayPopup c=0 V_VT=0\r\n"));
  EXPECT_TRUE(log.Saw("IDispatchBrowserExternalImpl GetIDsOfNames UNKNOWN Nope\r\n"));
  EXPECT_TRUE(log.Saw("IDispatchBrowserExternalImpl Destruct\r\n"));
}

}  // namespace
}  // namespace balvek::webview
