# Run by CTest when it starts (through TEST_INCLUDE_FILES, see
# test_cases.cmake): lists the cases of one test executable, when the kept
# list is missing or older than the executable, and adds one CTest entry per
# case or per suite.
#
# Input variables: VB_CASES_NAME, VB_CASES_EXE, VB_CASES_EMULATOR,
# VB_CASES_LIST (the kept list, shared by every registration of the
# executable), VB_CASES_PER_SUITE, VB_CASES_TIMEOUT, VB_CASES_RESOURCE_LOCK,
# VB_CASES_SUITES (a regular expression of the suites to register; empty:
# all), VB_CASES_ENVIRONMENT.

if(NOT EXISTS "${VB_CASES_EXE}")
  # Not built yet: one entry that says so, so the run cannot pass quietly.
  add_test("${VB_CASES_NAME}.NOT_BUILT" "${VB_CASES_EXE}")
  return()
endif()

if(NOT EXISTS "${VB_CASES_LIST}" OR "${VB_CASES_EXE}" IS_NEWER_THAN "${VB_CASES_LIST}")
  execute_process(
    COMMAND ${VB_CASES_EMULATOR} "${VB_CASES_EXE}" --gtest_list_tests
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE errors
    RESULT_VARIABLE result
    TIMEOUT 120)
  if(NOT result EQUAL 0)
    # No list, so no entries: one entry that fails and shows why.
    file(REMOVE "${VB_CASES_LIST}")
    add_test("${VB_CASES_NAME}.LISTING_FAILED" "${VB_CASES_EXE}" --gtest_list_tests)
    message(WARNING "${VB_CASES_EXE} --gtest_list_tests failed (${result}): ${errors}")
    return()
  endif()
  # The listing: "Suite." lines, each followed by "  Case" lines; typed and
  # value-parameterised ones carry a "  # ..." comment. Kept as
  # "Suite.Case" lines.
  string(REPLACE "\r" "" listing "${listing}")
  string(REPLACE ";" "" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(cases "")
  set(suite "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE " *#.*$" "" line "${line}")
    if(line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.$")
      set(suite "${CMAKE_MATCH_1}")
    elseif(suite AND line MATCHES "^  ([A-Za-z_][A-Za-z0-9_/]*)$")
      string(APPEND cases "${suite}.${CMAKE_MATCH_1}\n")
    endif()
  endforeach()
  file(WRITE "${VB_CASES_LIST}" "${cases}")
endif()

file(STRINGS "${VB_CASES_LIST}" cases)
set(added "")
foreach(case IN LISTS cases)
  string(REGEX MATCH "^[^.]+" suite "${case}")
  if(case MATCHES "(^|[./])DISABLED_")
    continue()
  endif()
  if(VB_CASES_SUITES AND NOT suite MATCHES "^(${VB_CASES_SUITES})$")
    continue()
  endif()
  if(VB_CASES_PER_SUITE)
    list(FIND added "${suite}" seen)
    if(NOT seen EQUAL -1)
      continue()
    endif()
    list(APPEND added "${suite}")
    set(name "${VB_CASES_NAME}.${suite}")
    set(filter "${suite}.*")
  else()
    set(name "${VB_CASES_NAME}.${case}")
    set(filter "${case}")
  endif()
  add_test("${name}" ${VB_CASES_EMULATOR} "${VB_CASES_EXE}" "--gtest_filter=${filter}" --gtest_color=no)
  # A filter that matches nothing (a stale list) must not pass.
  set_tests_properties("${name}" PROPERTIES
    TIMEOUT ${VB_CASES_TIMEOUT}
    FAIL_REGULAR_EXPRESSION "\\] 0 tests from 0 test suites ran")
  if(NOT VB_CASES_PER_SUITE)
    set_tests_properties("${name}" PROPERTIES SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\] 1 test")
  endif()
  if(VB_CASES_RESOURCE_LOCK)
    # Entries that share a resource run one after the other: start them
    # early, while the others fill the remaining slots.
    set_tests_properties("${name}" PROPERTIES RESOURCE_LOCK "${VB_CASES_RESOURCE_LOCK}" COST 1000)
  endif()
  if(VB_CASES_ENVIRONMENT)
    set_tests_properties("${name}" PROPERTIES ENVIRONMENT "${VB_CASES_ENVIRONMENT}")
  endif()
endforeach()
