# One library per source folder; every .cpp below the folder belongs to it.
function(merchant_library target folder)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${PROJECT_SOURCE_DIR}/src/${folder}/*.cpp)
  if(NOT sources)
    # A folder whose code is all in headers (or not written yet).
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${target} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# One GoogleTest binary per library; every .cpp below tests/<folder> belongs to it. THREADS marks
# a binary whose tests start threads: its tests carry the label "threads" and the target
# thread_tests builds it (the ThreadSanitizer run). ALONE names suites whose slow cases run as
# tests of their own. LABELS adds labels: "label" to every suite, "label:Suite" to that suite.
# ENV adds "NAME=value" entries to the tests' environment. EXCLUDE names subfolders that belong
# to another test binary. COST gives slow suites ("Suite=N") a ctest cost, so that they start
# among the first even when ctest has no timings of an earlier run.
function(merchant_test target folder)
  cmake_parse_arguments(ARG "THREADS" "" "DEPS;ALONE;LABELS;ENV;EXCLUDE;COST" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${PROJECT_SOURCE_DIR}/tests/${folder}/*.cpp)
  foreach(subfolder IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "^${PROJECT_SOURCE_DIR}/tests/${folder}/${subfolder}/")
  endforeach()
  if(NOT sources)
    return()
  endif()
  add_executable(${target} ${sources})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${target} PRIVATE
      MERCHANT_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
      MERCHANT_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures")
  # GCC 12's optimiser takes the standard library's own copy in "text" + std::string&& for an
  # overlapping one (-Wrestrict, a false report); the tests build their strings that way
  # throughout.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE $<$<NOT:$<CONFIG:Debug>>:-Wno-restrict>)
  endif()
  set(labels "")
  if(ARG_THREADS)
    set(labels threads)
    add_dependencies(thread_tests ${target})
  endif()
  # Linked at a fixed address: the programs are large, and relocating them at every start
  # would cost more than most of their tests (the thread sanitizer build links as usual).
  if(NOT MERCHANT_TSAN)
    target_link_options(${target} PRIVATE -no-pie)
  endif()
  # One ctest test per suite of the program, named "<program>:<suite>"; the output of a suite
  # names each of its cases.
  set(env "")
  foreach(entry IN LISTS ARG_ENV)
    string(APPEND env ";${entry}")
  endforeach()
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake")
  file(GENERATE OUTPUT "${include_file}" CONTENT
       "cmake_policy(VERSION 3.25)\n\
set(EXE [==[$<TARGET_FILE:${target}>]==])\n\
set(TARGET [==[${target}]==])\n\
set(LIST [==[${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake]==])\n\
set(LABELS [==[${labels}]==])\n\
set(ALONE [==[${ARG_ALONE}]==])\n\
set(COSTS [==[${ARG_COST}]==])\n\
set(SUITE_LABELS [==[${ARG_LABELS}]==])\n\
set(SETTINGS [==[${include_file}]==])\n\
set(ENV [==[ASAN_OPTIONS=detect_leaks=1;UBSAN_OPTIONS=print_stacktrace=1;TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1${env}]==])\n\
include([==[${PROJECT_SOURCE_DIR}/cmake/GTestSuites.cmake]==])\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
