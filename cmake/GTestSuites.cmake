# Included by ctest for one test program: lists its cases and adds one test per suite, which
# runs every case of the suite in one process. The list is kept beside the program and made
# again whenever the program is newer.
#   EXE      the test program
#   TARGET   its name, the prefix of its tests' names
#   LIST     the file holding the tests it adds
#   LABELS   labels of its tests
#   ENV      environment of its tests
if(NOT EXISTS "${EXE}")
  add_test("${TARGET}:NOT_BUILT" "${EXE}")
  return()
endif()
if(NOT EXISTS "${LIST}" OR "${EXE}" IS_NEWER_THAN "${LIST}")
  execute_process(COMMAND "${EXE}" --gtest_list_tests
                  OUTPUT_VARIABLE listing RESULT_VARIABLE listed ERROR_VARIABLE errors)
  if(NOT listed EQUAL 0)
    message(FATAL_ERROR "${EXE} --gtest_list_tests failed (${listed}): ${errors}")
  endif()
  string(REPLACE ";" "\\;" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(content "")
  foreach(line IN LISTS lines)
    # Suite lines start in the first column and end with a dot (before any comment on the
    # parameters); case lines are indented.
    if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
      set(suite "${CMAKE_MATCH_1}")
      string(APPEND content
             "add_test([==[${TARGET}:${suite}]==] [==[${EXE}]==] [==[--gtest_filter=${suite}.*]==])\n"
             "set_tests_properties([==[${TARGET}:${suite}]==] PROPERTIES ENVIRONMENT [==[${ENV}]==]"
             " LABELS [==[${LABELS}]==])\n")
    endif()
  endforeach()
  file(WRITE "${LIST}" "${content}")
endif()
include("${LIST}")
