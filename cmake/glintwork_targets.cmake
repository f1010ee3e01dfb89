# SPDX-License-Identifier: MIT
# One function per kind of target, so that each folder's list file says only what is particular
# to its targets: names, sources, dependencies.
#
#   glintwork_add_library(NAME SOURCES ... [PUBLIC ...] [PRIVATE ...] [TEST_ONLY] [SHARED])
#       A library built from the listed sources, reachable as glintwork::NAME. TEST_ONLY marks
#       support code of the tests: it is never installed and sees the tests/ folder, so its
#       headers are included as "support/NAME.h".
#   glintwork_add_gtest(NAME SOURCES ... [LIBRARIES ...] [PREFIX p] [LABELS ...]
#                       [DEFINITIONS ...] [WORKING_DIRECTORY dir] [NO_MAIN])
#       A GoogleTest program whose tests CTest lists one by one as PREFIX.Suite.Test.
#   glintwork_add_fuzz_target(NAME SOURCES ... [INSTRUMENT target ...] [LIBRARIES ...])
#       With GLINTWORK_FUZZ, the libFuzzer program fuzz-NAME; otherwise NAME-fuzz-replay, which
#       runs saved inputs once. The sources of every INSTRUMENT library are compiled into it, so
#       that they carry the fuzzer's coverage. Either way CTest runs the folders corpus/ and
#       regressions/ next to the list file as fuzz.NAME.corpus and fuzz.NAME.regressions.
#   glintwork_add_script_test(NAME COMMAND ... [LABELS ...] [TIMEOUT s] [ENVIRONMENT ...])
#       A CTest test run by a script; exit status 77 means skipped.

include_guard(GLOBAL)

function(glintwork_add_library)
  cmake_parse_arguments(PARSE_ARGV 0 arg "TEST_ONLY;SHARED" "NAME" "SOURCES;PUBLIC;PRIVATE")
  set(kind STATIC)
  if(arg_SHARED)
    set(kind SHARED)
  endif()
  set(target glintwork_${arg_NAME})
  add_library(${target} ${kind} ${arg_SOURCES})
  add_library(glintwork::${arg_NAME} ALIAS ${target})
  set_target_properties(${target} PROPERTIES EXPORT_NAME ${arg_NAME} OUTPUT_NAME glintwork-${arg_NAME})
  target_compile_features(${target} PUBLIC cxx_std_17)
  if(arg_TEST_ONLY)
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/tests)
  endif()
  target_link_libraries(${target} PUBLIC ${arg_PUBLIC} PRIVATE ${arg_PRIVATE})
endfunction()

function(glintwork_add_gtest)
  cmake_parse_arguments(PARSE_ARGV 0 arg "NO_MAIN" "NAME;PREFIX;WORKING_DIRECTORY"
                        "SOURCES;LIBRARIES;LABELS;DEFINITIONS")
  add_executable(${arg_NAME} ${arg_SOURCES})
  set(main GTest::gtest_main)
  if(arg_NO_MAIN)
    set(main GTest::gtest)
  endif()
  target_link_libraries(${arg_NAME} PRIVATE ${arg_LIBRARIES} ${main})
  target_include_directories(${arg_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${arg_NAME} PRIVATE ${arg_DEFINITIONS})
  set(options TEST_PREFIX ${arg_PREFIX}. DISCOVERY_TIMEOUT 30)
  if(arg_WORKING_DIRECTORY)
    list(APPEND options WORKING_DIRECTORY ${arg_WORKING_DIRECTORY})
  endif()
  if(arg_LABELS)
    list(APPEND options PROPERTIES LABELS "${arg_LABELS}")
  endif()
  gtest_discover_tests(${arg_NAME} ${options})
endfunction()

function(glintwork_add_fuzz_target)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "NAME" "SOURCES;INSTRUMENT;LIBRARIES")
  set(sources ${arg_SOURCES})
  foreach(library ${arg_INSTRUMENT})
    get_target_property(dir ${library} SOURCE_DIR)
    get_target_property(library_sources ${library} SOURCES)
    foreach(source ${library_sources})
      list(APPEND sources ${dir}/${source})
    endforeach()
  endforeach()
  if(GLINTWORK_FUZZ)
    set(target fuzz-${arg_NAME})
    add_executable(${target} ${sources})
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
    set(replay_options -runs=0)
  else()
    set(target ${arg_NAME}-fuzz-replay)
    add_executable(${target} ${sources} ${PROJECT_SOURCE_DIR}/tests/support/fuzz_replay_main.cpp)
    set(replay_options)
  endif()
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${target} PRIVATE ${arg_LIBRARIES})
  foreach(set corpus regressions)
    add_test(NAME fuzz.${arg_NAME}.${set}
      COMMAND ${target} ${replay_options} ${CMAKE_CURRENT_SOURCE_DIR}/${arg_NAME}/${set})
  endforeach()
endfunction()

function(glintwork_add_script_test)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "NAME;TIMEOUT;WORKING_DIRECTORY"
                        "COMMAND;LABELS;ENVIRONMENT")
  set(directory)
  if(arg_WORKING_DIRECTORY)
    set(directory WORKING_DIRECTORY ${arg_WORKING_DIRECTORY})
  endif()
  add_test(NAME ${arg_NAME} COMMAND ${arg_COMMAND} ${directory})
  set_tests_properties(${arg_NAME} PROPERTIES SKIP_RETURN_CODE 77)
  if(arg_TIMEOUT)
    set_tests_properties(${arg_NAME} PROPERTIES TIMEOUT ${arg_TIMEOUT})
  endif()
  if(arg_LABELS)
    set_tests_properties(${arg_NAME} PROPERTIES LABELS "${arg_LABELS}")
  endif()
  if(arg_ENVIRONMENT)
    set_tests_properties(${arg_NAME} PROPERTIES ENVIRONMENT "${arg_ENVIRONMENT}")
  endif()
endfunction()
