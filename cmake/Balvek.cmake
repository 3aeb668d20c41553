# One static library per folder of src/. Its headers are reachable as
# "<folder>/Header.h" only by targets that link it: each library publishes a
# private include root that holds a single link to its own folder, so an
# #include of a layer a target does not depend on fails to compile.
function(balvek_library name)
  cmake_parse_arguments(ARG "" "" "PUBLIC;PRIVATE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(root ${PROJECT_BINARY_DIR}/include/${name})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${name} SYMBOLIC)
  add_library(balvek_${name} STATIC ${sources})
  target_include_directories(balvek_${name} PUBLIC ${root})
  target_link_libraries(balvek_${name} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
endfunction()

# Headers parsed once for a whole group of source files: the test framework
# for the test programs (one copy, see balvek_test_program), GTK and WebKit
# for the libraries whose files use them. -DBALVEK_PCH=OFF parses them in
# every file, as a check that each file includes what it uses.
option(BALVEK_PCH "Precompile the heavy headers" ON)
# Takes target_precompile_headers' arguments.
function(balvek_precompile target)
  if(BALVEK_PCH)
    target_precompile_headers(${target} ${ARGN})
  endif()
endfunction()

# ccache caches files compiled with a precompiled header only when told to
# overlook the header's time stamps and its macros.
if(BALVEK_PCH AND CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache$")
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env CCACHE_SLOPPINESS=pch_defines,time_macros
      ${CMAKE_CXX_COMPILER_LAUNCHER})
endif()

# A test or test helper program: the tests/ folder on its include path, the
# test framework, and the framework's headers precompiled once for every
# test program (they are half of what each test file compiles).
# Its diagnostic lines go to a port of its own (tests/fakes/PrivateDebugLog.cpp).
# Every test file is compiled with -pthread (GLib's and GTK's flags bring it
# to some): a header precompiled without the macro it defines is refused by
# the files with it, and the other way round.
function(balvek_test_program target)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/fakes/PrivateDebugLog.cpp)
  target_link_libraries(${target} PRIVATE GTest::gtest GTest::gmock balvek_platform)
  target_compile_options(${target} PRIVATE -pthread)
  if(NOT BALVEK_PCH)
    return()
  endif()
  if(NOT TARGET balvek_test_headers)
    add_executable(balvek_test_headers ${PROJECT_SOURCE_DIR}/cmake/TestHeaders.cpp)
    set_target_properties(balvek_test_headers PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
    target_link_libraries(balvek_test_headers PRIVATE GTest::gtest GTest::gmock)
    target_compile_options(balvek_test_headers PRIVATE -pthread)
    target_precompile_headers(balvek_test_headers PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
  endif()
  target_precompile_headers(${target} REUSE_FROM balvek_test_headers)
endfunction()

# A GoogleTest executable from every .cpp of the current tests/ folder, its
# tests registered one by one. The tests that read diagnostic lines listen
# on a port of their own (tests/fakes/DebugLogListener.h).
function(balvek_test name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(test_${name} ${sources})
  balvek_test_program(test_${name})
  target_link_libraries(test_${name} PRIVATE ${ARGN} GTest::gtest_main)
  gtest_discover_tests(test_${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 600 LABELS ${name})
endfunction()

# A Google Benchmark executable from one source file.
function(balvek_bench name source)
  add_executable(bench_${name} ${source})
  target_link_libraries(bench_${name} PRIVATE ${ARGN} benchmark::benchmark)
endfunction()
