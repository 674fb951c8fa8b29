# Registers a GoogleTest program with CTest as one test per test suite, when CTest starts.
#
# Included by CTest (through the folder's TEST_INCLUDE_FILES) with these variables set:
#   KTS_PROGRAM      the test program
#   KTS_LAUNCHER     what runs a suite of it (tests/support/suite_server), or empty: the program itself
#   KTS_DIRECTORY    its working directory
#   KTS_LABELS       the labels of every test it registers
#   KTS_LIST         the file the registrations are kept in, written again when the program is newer
# Every program's file runs in the same scope, so nothing here may depend on what an earlier one left.
#
# A suite's tests run in one process, within the run's time limit for a test. Starting a test
# program costs about a tenth of a second (loading the toolkit and the libraries, setting up its
# data directory), which one process per test paid over three thousand times; most tests take less.

if(NOT EXISTS "${KTS_PROGRAM}")
  get_filename_component(_kts_name "${KTS_PROGRAM}" NAME)
  add_test("${_kts_name}_NOT_BUILT" "${KTS_PROGRAM}")
  return()
endif()

if(NOT EXISTS "${KTS_LIST}" OR "${KTS_PROGRAM}" IS_NEWER_THAN "${KTS_LIST}")
  execute_process(
    COMMAND "${KTS_PROGRAM}" --gtest_list_tests
    WORKING_DIRECTORY "${KTS_DIRECTORY}"
    TIMEOUT 60
    OUTPUT_VARIABLE _kts_output
    ERROR_VARIABLE _kts_error
    RESULT_VARIABLE _kts_result)
  if(NOT _kts_result EQUAL 0)
    message(FATAL_ERROR "Listing the tests of ${KTS_PROGRAM} failed (${_kts_result}):\n${_kts_output}${_kts_error}")
  endif()

  # The listing names a suite on a line of its own ("Suite." or "Prefix/Suite.  # TypeParam = ..."),
  # then its tests, indented. Disabled suites and tests are left out, as GoogleTest leaves them.
  string(REPLACE ";" "\\;" _kts_output "${_kts_output}")
  string(REPLACE "\n" ";" _kts_lines "${_kts_output}")
  set(_kts_suites "")
  set(_kts_suite "")
  foreach(_kts_line IN LISTS _kts_lines)
    string(REGEX REPLACE " *#.*$" "" _kts_line "${_kts_line}")
    if(_kts_line MATCHES "^([^ ].*)\\.$")
      set(_kts_suite "${CMAKE_MATCH_1}")
      if(_kts_suite MATCHES "(^|/)DISABLED_")
        set(_kts_suite "")
      endif()
    elseif(_kts_suite AND _kts_line MATCHES "^  ([^ ]+)$" AND NOT CMAKE_MATCH_1 MATCHES "^DISABLED_")
      list(FIND _kts_suites "${_kts_suite}" _kts_at)
      if(_kts_at EQUAL -1)
        list(APPEND _kts_suites "${_kts_suite}")
      endif()
    endif()
  endforeach()
  if(NOT _kts_suites)
    message(FATAL_ERROR "${KTS_PROGRAM} lists no tests:\n${_kts_output}${_kts_error}")
  endif()

  get_filename_component(_kts_name "${KTS_PROGRAM}" NAME)
  string(REGEX REPLACE "^test_" "" _kts_name "${_kts_name}")
  set(_kts_text "")
  foreach(_kts_suite IN LISTS _kts_suites)
    # Suites of the same name live in different programs, so the program's name comes first.
    set(_kts_test "${_kts_name}:${_kts_suite}")
    string(APPEND _kts_text
      "add_test([==[${_kts_test}]==] \${KTS_RUN} [==[--gtest_filter=${_kts_suite}.*]==])\n"
      "set_tests_properties([==[${_kts_test}]==] PROPERTIES WORKING_DIRECTORY [==[${KTS_DIRECTORY}]==]"
      " ENVIRONMENT QT_QPA_PLATFORM=offscreen LABELS [==[${KTS_LABELS}]==])\n")
  endforeach()
  file(WRITE "${KTS_LIST}" "${_kts_text}")
endif()

# What runs a suite (read by the registrations): the launcher with the program, or the program. A
# launcher named but not built (a build of the test program alone) leaves the program to run itself.
set(KTS_RUN "${KTS_PROGRAM}")
if(KTS_LAUNCHER AND EXISTS "${KTS_LAUNCHER}")
  set(KTS_RUN "${KTS_LAUNCHER};${KTS_PROGRAM}")
endif()
include("${KTS_LIST}")
