# sprout_add_tests(NAME <test-binary> SOURCES <files...> LIBS <libs...>)
# One GoogleTest binary per folder; each TEST is registered with ctest.
include(GoogleTest OPTIONAL)
function(sprout_add_tests)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR})
  gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "SPROUT_TEST_TMP=${CMAKE_BINARY_DIR}/test-tmp")
endfunction()
