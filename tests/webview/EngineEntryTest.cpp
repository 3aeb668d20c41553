// Native work run as one call into the page's engine (script::RunInsideEngine):
// the page functions it calls are nested calls of that one entry.
#include <gtest/gtest.h>

#include <stdexcept>

#include "script/Invoke.h"
#include "webview/ScriptFixture.h"

namespace balvek::webview {
namespace {

using script::Variant;

using EngineEntry = ScriptFixture;

// Calls the page's f() twice by name, as the analyzer calls its callbacks.
script::HRESULT CallTwice(script::Dispatch* window) {
  script::DispParams none;
  for (int i = 0; i < 2; ++i)
    if (const script::HRESULT status = script::CallByName(window, u"f", none, nullptr)) return status;
  return script::S_OK;
}

// The engine runs the page's microtasks when its outermost entry ends: a
// promise reaction queued by f() runs after each call made from outside,
// but only once the whole work is over when the calls are nested.
TEST_F(EngineEntry, PageCallsInsideTheWorkAreNested) {
  Run("var log = []; function f() { Promise.resolve().then(function () { log.push('m'); }); log.push('f'); }");
  const script::Ref<script::Dispatch> window = page.GlobalObject();

  ASSERT_EQ(CallTwice(window.get()), script::S_OK);
  Run("check(log.join() === 'f,m,f,m', 'outermost calls: ' + log); log = [];");

  int runs = 0;
  const script::HRESULT status = script::RunInsideEngine(window.get(), [&] {
    ++runs;
    const script::HRESULT called = CallTwice(window.get());
    Run("check(log.join() === 'f,f', 'nested calls, reactions wait: ' + log);");
    return called == script::S_OK ? script::S_FALSE : called;
  });
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(status, script::S_FALSE) << "the work's own status";
  Run("check(log.join() === 'f,f,m,m', 'after the work: ' + log);");
}

TEST_F(EngineEntry, ExceptionsKeepTheirPaths) {
  Run("var calls = 0; function f() { ++calls; throw new TypeError('from the page'); }");
  const script::Ref<script::Dispatch> window = page.GlobalObject();

  // A throwing page function fails its call and is reported; the work goes on.
  const script::HRESULT status = script::RunInsideEngine(window.get(), [&] {
    const script::HRESULT first = CallTwice(window.get());
    script::DispParams none;
    const script::HRESULT second = script::CallByName(window.get(), u"f", none, nullptr);
    return first == second ? first : script::S_OK;
  });
  EXPECT_EQ(status, script::DISP_E_EXCEPTION);
  ASSERT_EQ(reported.size(), 2u);
  EXPECT_EQ(reported[0].message, "TypeError: from the page");
  Run("check(calls === 2, 'calls ' + calls);");

  // A native exception crosses the engine's frames and reaches the caller.
  EXPECT_THROW(script::RunInsideEngine(window.get(), []() -> script::HRESULT { throw std::runtime_error("native"); }),
               std::runtime_error);
  // The engine is usable afterwards, inside and out.
  EXPECT_EQ(script::RunInsideEngine(window.get(), [] { return script::S_OK; }), script::S_OK);
  Run("check(typeof f === 'function', 'the page still runs');");
}

TEST_F(EngineEntry, NestedWorkAndClosedPagesRunTheWorkDirectly) {
  const script::Ref<script::Dispatch> window = page.GlobalObject();
  int inner = 0;
  const script::HRESULT status = script::RunInsideEngine(window.get(), [&] {
    return script::RunInsideEngine(window.get(), [&] {
      ++inner;
      return script::E_FAIL;
    });
  });
  EXPECT_EQ(inner, 1);
  EXPECT_EQ(status, script::E_FAIL);

  // The page closes inside the work: the work still ends normally.
  int after = 0;
  EXPECT_EQ(script::RunInsideEngine(window.get(),
                                    [&] {
                                      page.Close();
                                      return script::S_OK;
                                    }),
            script::S_OK);
  EXPECT_EQ(script::RunInsideEngine(window.get(),
                                    [&] {
                                      ++after;
                                      return script::S_FALSE;
                                    }),
            script::S_FALSE);
  EXPECT_EQ(after, 1) << "a closed page's object runs the work directly";

  // An object that is no page object runs it directly too.
  EXPECT_EQ(script::RunInsideEngine(nullptr, [] { return script::S_FALSE; }), script::S_FALSE);
}

}  // namespace
}  // namespace balvek::webview
