# Adding test programs alike for native builds and for Win32 builds run under wine.
include_guard(GLOBAL)

if(CMAKE_CROSSCOMPILING AND WIN32)
  # Creates the wine prefix once, before any test that needs it.
  add_test(NAME wine_prefix COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} cmd /c exit 0)
  set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine TIMEOUT 120)
endif()

# tinct_add_gtest(target [LABELS ...]): one CTest per test case natively; one per program under
# wine, where listing the cases would start wine at build time. Cases are named by their suites'
# name generators; the printed parameter (raw bytes for a struct) is left out of the name.
function(tinct_add_gtest target)
  cmake_parse_arguments(ARG "" "" "LABELS" ${ARGN})
  # gtest_discover_tests flattens its properties: a second label would be read as a property
  # name and the test would silently lose it.
  list(LENGTH ARG_LABELS label_count)
  if(label_count GREATER 1)
    message(FATAL_ERROR "tinct_add_gtest(${target}): one label only, not ${ARG_LABELS}")
  endif()
  # The thread sanitizer's pass builds only these (the target thread_tests).
  if(ARG_LABELS MATCHES "threads")
    set_property(GLOBAL APPEND PROPERTY TINCT_THREAD_TEST_TARGETS ${target})
  endif()
  if(CMAKE_CROSSCOMPILING)
    add_test(NAME ${target} COMMAND ${target})
    set_tests_properties(${target} PROPERTIES FIXTURES_REQUIRED wine)
    if(ARG_LABELS)
      set_tests_properties(${target} PROPERTIES LABELS "${ARG_LABELS}")
    endif()
  else()
    if(ARG_LABELS)
      gtest_discover_tests(${target} NO_PRETTY_VALUES PROPERTIES LABELS "${ARG_LABELS}")
    else()
      gtest_discover_tests(${target} NO_PRETTY_VALUES)
    endif()
  endif()
endfunction()
