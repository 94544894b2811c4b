# Included by ctest for one test program: lists its cases and adds one test per suite, which
# runs every case of the suite in one process. The list is kept beside the program and made
# again whenever the program, its settings or this script are newer.
#   EXE      the test program
#   TARGET   its name, the prefix of its tests' names
#   LIST     the file holding the tests it adds
#   LABELS   labels of its tests
#   ENV      environment of its tests
#   SETTINGS the file setting these variables
#   SUITE_LABELS further labels: "label" for every suite, "label:Suite" for that suite
#   ALONE    suites whose cases are slow: each case is a test of its own ("<program>:<suite>.<case>"),
#            started first, so that they run beside everything else
#   COSTS    "Suite=N": the suite's test is slow and gets the cost N, so that ctest starts it
#            among the first even without timings of an earlier run
if(NOT EXISTS "${EXE}")
  add_test("${TARGET}:NOT_BUILT" "${EXE}")
  return()
endif()
if(NOT EXISTS "${LIST}" OR "${EXE}" IS_NEWER_THAN "${LIST}" OR "${SETTINGS}" IS_NEWER_THAN "${LIST}"
   OR "${CMAKE_CURRENT_LIST_FILE}" IS_NEWER_THAN "${LIST}")
  execute_process(COMMAND "${EXE}" --gtest_list_tests
                  OUTPUT_VARIABLE listing RESULT_VARIABLE listed ERROR_VARIABLE errors)
  if(NOT listed EQUAL 0)
    message(FATAL_ERROR "${EXE} --gtest_list_tests failed (${listed}): ${errors}")
  endif()
  string(REPLACE ";" "\\;" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(content "")
  set(suite "")
  foreach(line IN LISTS lines)
    # Suite lines start in the first column and end with a dot (before any comment on the
    # parameters); case lines are indented.
    if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
      set(suite "${CMAKE_MATCH_1}")
      set(suite_labels ${LABELS})
      foreach(entry IN LISTS SUITE_LABELS)
        if(entry MATCHES "^([^:]+):(.+)$")
          if(CMAKE_MATCH_2 STREQUAL suite)
            list(APPEND suite_labels ${CMAKE_MATCH_1})
          endif()
        else()
          list(APPEND suite_labels ${entry})
        endif()
      endforeach()
      set(suite_cost "")
      foreach(entry IN LISTS COSTS)
        if(entry MATCHES "^(.+)=([0-9]+)$" AND CMAKE_MATCH_1 STREQUAL suite)
          set(suite_cost " COST ${CMAKE_MATCH_2}")
        endif()
      endforeach()
      if(NOT suite IN_LIST ALONE)
        string(APPEND content
               "add_test([==[${TARGET}:${suite}]==] [==[${EXE}]==] [==[--gtest_filter=${suite}.*]==])\n"
               "set_tests_properties([==[${TARGET}:${suite}]==] PROPERTIES ENVIRONMENT [==[${ENV}]==]"
               " LABELS [==[${suite_labels}]==]${suite_cost})\n")
      endif()
    elseif(suite IN_LIST ALONE AND line MATCHES "^  ([^ ]+)")
      set(name "${suite}.${CMAKE_MATCH_1}")
      string(APPEND content
             "add_test([==[${TARGET}:${name}]==] [==[${EXE}]==] [==[--gtest_filter=${name}]==])\n"
             "set_tests_properties([==[${TARGET}:${name}]==] PROPERTIES ENVIRONMENT [==[${ENV}]==]"
             " LABELS [==[${suite_labels}]==] COST 1000)\n")
    endif()
  endforeach()
  file(WRITE "${LIST}" "${content}")
endif()
include("${LIST}")
