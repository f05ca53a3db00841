# vb_register_cases(<target> [PER_SUITE] [NAME <name>] [TIMEOUT <seconds>]
#                   [RESOURCE_LOCK <resource>] [SUITES <regex>]
#                   [ENVIRONMENT <VAR=value>...])
#
# Registers the GoogleTest cases of a test executable with CTest, one entry
# per case ("<name>.Suite.Case") or, with PER_SUITE, one per suite
# ("<name>.Suite"), so a failure or a hang names what failed. The cases are
# listed when CTest starts (the executable runs once with --gtest_list_tests
# through the cross-compiling emulator, and again only after it was rebuilt),
# so the build itself never runs a Windows program. Every entry gets its own
# TIMEOUT (default 120 seconds), RESOURCE_LOCK and ENVIRONMENT; <name> defaults to
# the target's name, and one target may be registered under several names
# (the same cases in another environment). With SUITES, only the suites whose
# names match the regular expression are registered.
set(VB_TEST_CASES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/test_cases_add.cmake)

function(vb_register_cases target)
  cmake_parse_arguments(R "PER_SUITE" "NAME;TIMEOUT;RESOURCE_LOCK;SUITES" "ENVIRONMENT" ${ARGN})
  if(NOT R_NAME)
    set(R_NAME ${target})
  endif()
  if(NOT R_TIMEOUT)
    set(R_TIMEOUT 120)
  endif()
  set(per_suite FALSE)
  if(R_PER_SUITE)
    set(per_suite TRUE)
  endif()
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${R_NAME}_cases_include.cmake)
  file(GENERATE OUTPUT ${include_file} CONTENT
"set(VB_CASES_NAME [==[${R_NAME}]==])
set(VB_CASES_EXE [==[$<TARGET_FILE:${target}>]==])
set(VB_CASES_EMULATOR [==[${CMAKE_CROSSCOMPILING_EMULATOR}]==])
set(VB_CASES_LIST [==[${CMAKE_CURRENT_BINARY_DIR}/${target}.cases]==])
set(VB_CASES_PER_SUITE ${per_suite})
set(VB_CASES_TIMEOUT ${R_TIMEOUT})
set(VB_CASES_RESOURCE_LOCK [==[${R_RESOURCE_LOCK}]==])
set(VB_CASES_SUITES [==[${R_SUITES}]==])
set(VB_CASES_ENVIRONMENT [==[${R_ENVIRONMENT}]==])
include([==[${VB_TEST_CASES_SCRIPT}]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
