# Helpers that give every target of the project the same options.

function(companion_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion)
  if(COMPANION_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# companion_library(NAME ALIAS SOURCES ... [PUBLIC_DEPS ...] [PRIVATE_DEPS ...])
function(companion_library name)
  cmake_parse_arguments(ARG "" "ALIAS" "SOURCES;PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  add_library(${ARG_ALIAS} ALIAS ${name})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  companion_warnings(${name})
endfunction()

# companion_test(NAME SOURCES ... DEPS ...): one GoogleTest executable, its cases registered with CTest.
function(companion_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} companion_test_support GTest::gmock GTest::gtest_main)
  companion_warnings(${name})
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "COMPANION_SOURCE_DIR=${PROJECT_SOURCE_DIR};COMPANION_BINARY_DIR=${PROJECT_BINARY_DIR}")
endfunction()
