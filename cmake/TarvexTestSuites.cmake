# Run by CTest before the tests: lists a test program's tests and adds one CTest entry per test
# suite, named "<program>/<suite>". A sanitized test program costs most of a second of processor
# time just to start (loading, the sanitizers' set-up and their leak check at exit), which one
# process per test paid some 1,650 times; a suite's tests share one process instead. One test of
# a suite runs alone with the program itself: bin/<program> --gtest_filter=<suite>.<test>.
#
# Inputs: TEST_EXECUTABLE, TEST_NAME (the program's name, also its label), TESTS_FILE (written).
function(tarvex_list_test_suites)
  execute_process(COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors
                  TIMEOUT 120)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "Listing the tests of ${TEST_EXECUTABLE} failed (${result}):\n${output}\n${errors}")
  endif()
  string(REPLACE ";" "\\;" output "${output}")
  string(REPLACE "\n" ";" lines "${output}")
  set(content "")
  foreach(line IN LISTS lines)
    # Suite lines start in the first column ("Suite." or "Prefix/Suite.  # TypeParam = ...");
    # the tests below them are indented.
    if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
      set(suite "${CMAKE_MATCH_1}")
      string(APPEND content
             "add_test([==[${TEST_NAME}/${suite}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${suite}.*]==])\n"
             "set_tests_properties([==[${TEST_NAME}/${suite}]==] PROPERTIES LABELS ${TEST_NAME}"
             " ENVIRONMENT QT_QPA_PLATFORM=offscreen)\n")
    endif()
  endforeach()
  file(WRITE "${TESTS_FILE}" "${content}")
endfunction()
