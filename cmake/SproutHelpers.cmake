# sprout_add_tests(NAME <test-binary> SOURCES <files...> LIBS <libs...>)
# One GoogleTest binary per folder; each TEST is registered with ctest.
include(GoogleTest OPTIONAL)
# Every test binary reuses one precompiled header of the heavy common headers (a sixth less
# compile time for the test run).
set(SPROUT_PCH_SOURCE ${CMAKE_CURRENT_LIST_DIR}/pch.cpp)
function(sprout_add_tests)
  if(NOT TARGET sprout_test_pch)
    add_executable(sprout_test_pch ${SPROUT_PCH_SOURCE})
    target_link_libraries(sprout_test_pch PRIVATE GTest::gtest GTest::gmock nlohmann_json::nlohmann_json)
    target_precompile_headers(sprout_test_pch PRIVATE <gtest/gtest.h> <gmock/gmock.h>
      <nlohmann/json.hpp> <functional> <memory> <string> <vector>)
  endif()
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR})
  target_precompile_headers(${T_NAME} REUSE_FROM sprout_test_pch)
  set(sanitizer_options "")
  if(SPROUT_SANITIZE)
    # The build stops at the first UBSan report already; this also prints where it came from.
    # A separate property: gtest_discover_tests splits a list of ENVIRONMENT values.
    set(sanitizer_options ENVIRONMENT_MODIFICATION
      "UBSAN_OPTIONS=set:halt_on_error=1:print_stacktrace=1")
  endif()
  gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "SPROUT_TEST_TMP=${CMAKE_BINARY_DIR}/test-tmp" ${sanitizer_options})
endfunction()
