# SPDX-License-Identifier: MIT
# One function per kind of target, so that each folder's list file says only what is particular
# to its targets: names, sources, dependencies.
#
#   glintwork_add_public_library(NAME SOURCES ... HEADERS ... SHARED_BUILD_DEFINITION DEF
#                                STATIC_DEFINITION SDEF [PUBLIC ...] [PRIVATE ...]
#                                [INCLUDES ...] [C_INTERFACE])
#       One of the installed libraries. Always its static archive, libglintwork-NAME.a, target
#       glintwork_NAME, reachable as glintwork::NAME and glintwork::NAME-static; with
#       GLINTWORK_SHARED also its shared library, libglintwork-NAME.so.MAJOR (on Windows
#       libglintwork-NAME.dll in bin/ with its import library libglintwork-NAME.dll.a), target
#       glintwork_NAME_shared, reachable as glintwork::NAME-shared. Both kinds compile with hidden
#       visibility, so only what the headers' export macro marks is exported, and only by the
#       shared library, which alone is compiled with DEF defined. On Windows the archive and its
#       users are compiled with SDEF defined, which keeps the macro from meaning dllimport (see
#       src/util/export.h). The archive is position-independent, so that it links into a shared
#       object. Dependencies named
#       glintwork::OTHER in PUBLIC and PRIVATE are OTHER's archive for the archive and OTHER's
#       shared library for the shared library. HEADERS are installed under include/glintwork
#       with their path from src/ (see install.cmake); INCLUDES are further public include
#       folders of the build tree. C_INTERFACE: the headers are C, so the C++ standard the
#       sources need is not imposed on the library's users.
#   glintwork_add_library(NAME SOURCES ... [PUBLIC ...] [PRIVATE ...] [INCLUDES ...] [TEST_ONLY]
#                         [ASSERTS])
#       A static library of the project's own programs, never installed, reachable as
#       glintwork::NAME. INCLUDES are its public include folders. TEST_ONLY marks
#       support code of the tests: it sees the tests/ folder, so its headers are included as
#       "support/NAME.h". ASSERTS: its assertions stay on in every build type.
#   glintwork_add_program(NAME SOURCES ... [LIBRARIES ...] [DEFINITIONS ...] [TEST] [ASSERTS]
#                         [INSTALL])
#       An executable: the demo, a tool, a benchmark or, with TEST, a test program, which sees the
#       tests/ folder. INSTALL installs it into bin/. ASSERTS as above.
#   glintwork_add_shared_test_library(NAME SOURCES ... [PRIVATE ...] [PRELOAD])
#       A shared library the tests load, target NAME, never installed: a stand-in for a system
#       library or, with PRELOAD, a library preloaded into the demo, built into lib/ of the build
#       folder and never instrumented (a preloaded library loads before the sanitizer run-time).
#   glintwork_add_gtest(NAME SOURCES ... [LIBRARIES ...] [PREFIX p] [LABELS ...]
#                       [DEFINITIONS ...] [WORKING_DIRECTORY dir] [NO_MAIN])
#       A GoogleTest program whose tests CTest lists one by one as PREFIX.Suite.Test.
#   glintwork_add_fuzz_target(NAME SOURCES ... [INSTRUMENT target ...] [LIBRARIES ...])
#       With GLINTWORK_FUZZ, the libFuzzer program fuzz-NAME; otherwise NAME-fuzz-replay, which
#       runs saved inputs once. The sources of every INSTRUMENT library are compiled into it, so
#       that they carry the fuzzer's coverage. Either way CTest runs the folders corpus/ and
#       regressions/ next to the list file as fuzz.NAME.corpus and fuzz.NAME.regressions.
#   glintwork_add_script_test(NAME COMMAND ... [LABELS ...] [TIMEOUT s] [ENVIRONMENT ...]
#                             [FIXTURES_SETUP name] [FIXTURES_REQUIRED name ...])
#       A CTest test run by a script; exit status 77 means skipped. FIXTURES_SETUP makes it the
#       test that prepares what the tests naming it in FIXTURES_REQUIRED use.
#   glintwork_add_skipped_tests(NAMES pattern REASON text)
#       The tests of the Linux build that this build cannot run, named by the CTest pattern
#       their names match (such as glbind.*): one CTest test of that name, labelled skipped,
#       which CTest reports as skipped, and a line "pattern: text" in skipped-tests.txt of the
#       build folder, which scripts/test.sh shows.
#
# Every target these make is compiled with the same flags (glintwork_target_flags below), and
# nothing is set for the whole folder tree, so a project that adds ours keeps its own flags. The
# fuzz targets keep their assertions, which are what they check. glintwork_check_targets(), at the
# end of the top-level list file, stops the configure at a target made without a helper.

include_guard(GLOBAL)

# The libraries' shared builds: their SONAME's number is the project's major version. The
# binding's table (GlBindEntryPointTable, and the flags) is data that programs copy-relocate, so
# its layout is part of the ABI: a regeneration that adds, removes or reorders an entry changes
# the major version, and with it this number.
set(GLINTWORK_SOVERSION ${PROJECT_VERSION_MAJOR})

# The sanitizers of the build (GLINTWORK_SANITIZE), for the compiler's -fsanitize=.
set(GLINTWORK_SANITIZERS)
if(GLINTWORK_SANITIZE STREQUAL "thread")
  set(GLINTWORK_SANITIZERS thread)
elseif(GLINTWORK_SANITIZE)
  set(GLINTWORK_SANITIZERS address,undefined)
endif()

# glintwork_target_flags(TARGET [ASSERTS] [NOT_INSTRUMENTED]): what every target of ours is
# compiled with.
function(glintwork_target_flags target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "ASSERTS;NOT_INSTRUMENTED" "" "")
  set_property(TARGET ${target} PROPERTY GLINTWORK_FLAGS ON)
  target_compile_options(${target} PRIVATE -Wall -Wextra
    # The arithmetic is defined step by step in single and double precision; fused multiply-adds
    # would change its results.
    -ffp-contract=off
    # Assertion reports and __FILE__ name sources by their path from the repository root.
    -fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=)
  if(WIN32)
    # The compiler's run-time (libgcc, libstdc++, winpthread) linked in, so that a program or DLL
    # of ours needs no DLL beside it but the system's and ours.
    target_link_options(${target} PRIVATE -static)
  endif()
  if(arg_ASSERTS)
    # The optimised build types define NDEBUG; this comes after it on the command line and wins.
    target_compile_options(${target} PRIVATE -UNDEBUG)
  endif()
  if(GLINTWORK_SANITIZERS AND NOT arg_NOT_INSTRUMENTED)
    set(sanitize -fsanitize=${GLINTWORK_SANITIZERS})
    if(NOT GLINTWORK_SANITIZERS STREQUAL "thread")
      list(APPEND sanitize -fno-sanitize-recover=all)
    endif()
    target_compile_options(${target} PRIVATE ${sanitize} -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE ${sanitize})
  endif()
endfunction()

function(glintwork_add_public_library)
  cmake_parse_arguments(PARSE_ARGV 0 arg "C_INTERFACE"
                        "NAME;SHARED_BUILD_DEFINITION;STATIC_DEFINITION"
                        "SOURCES;HEADERS;PUBLIC;PRIVATE;INCLUDES")
  if(NOT arg_SHARED_BUILD_DEFINITION OR NOT arg_STATIC_DEFINITION OR NOT arg_HEADERS)
    message(FATAL_ERROR "glintwork_add_public_library(${arg_NAME}): SHARED_BUILD_DEFINITION, "
                        "STATIC_DEFINITION and HEADERS are required")
  endif()
  set(kinds static)
  if(GLINTWORK_SHARED)
    list(APPEND kinds shared)
  endif()
  set(standard_scope PUBLIC)
  if(arg_C_INTERFACE)
    set(standard_scope PRIVATE)
  endif()
  foreach(kind ${kinds})
    if(kind STREQUAL "static")
      set(target glintwork_${arg_NAME})
      add_library(${target} STATIC ${arg_SOURCES})
      add_library(glintwork::${arg_NAME} ALIAS ${target})
      add_library(glintwork::${arg_NAME}-static ALIAS ${target})
      set_target_properties(${target} PROPERTIES EXPORT_NAME ${arg_NAME}-static
                            POSITION_INDEPENDENT_CODE ON)
      if(WIN32)
        target_compile_definitions(${target} PUBLIC ${arg_STATIC_DEFINITION})
      endif()
    else()
      set(target glintwork_${arg_NAME}_shared)
      add_library(${target} SHARED ${arg_SOURCES})
      add_library(glintwork::${arg_NAME}-shared ALIAS ${target})
      set_target_properties(${target} PROPERTIES EXPORT_NAME ${arg_NAME}
                            VERSION ${PROJECT_VERSION} SOVERSION ${GLINTWORK_SOVERSION})
      target_compile_definitions(${target} PRIVATE ${arg_SHARED_BUILD_DEFINITION})
    endif()
    set_target_properties(${target} PROPERTIES OUTPUT_NAME glintwork-${arg_NAME}
      C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    glintwork_target_flags(${target})
    target_compile_features(${target} ${standard_scope} cxx_std_17)
    target_include_directories(${target} PUBLIC
      $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/src>
      $<BUILD_INTERFACE:${PROJECT_BINARY_DIR}/include>
      $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/glintwork>)
    foreach(folder ${arg_INCLUDES})
      target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${folder}>)
    endforeach()
    foreach(scope PUBLIC PRIVATE)
      set(libraries)
      foreach(library ${arg_${scope}})
        if(library MATCHES "^glintwork::([a-z]+)$")
          set(library glintwork::${CMAKE_MATCH_1}-${kind})
        endif()
        list(APPEND libraries ${library})
      endforeach()
      target_link_libraries(${target} ${scope} ${libraries})
    endforeach()
  endforeach()
  set(headers)
  foreach(header ${arg_HEADERS})
    list(APPEND headers ${CMAKE_CURRENT_SOURCE_DIR}/${header})
  endforeach()
  # The headers' export macro is named after the shared build's definition: GLBIND_API for
  # GLBIND_SHARED_BUILD.
  string(REGEX REPLACE "_SHARED_BUILD$" "_API" macro ${arg_SHARED_BUILD_DEFINITION})
  set_target_properties(glintwork_${arg_NAME} PROPERTIES GLINTWORK_HEADERS "${headers}"
                        GLINTWORK_STATIC_DEFINITION ${arg_STATIC_DEFINITION}
                        GLINTWORK_EXPORT_MACRO ${macro})
  set_property(GLOBAL APPEND PROPERTY GLINTWORK_PUBLIC_LIBRARIES ${arg_NAME})
endfunction()

function(glintwork_add_library)
  cmake_parse_arguments(PARSE_ARGV 0 arg "TEST_ONLY;ASSERTS" "NAME"
                        "SOURCES;PUBLIC;PRIVATE;INCLUDES")
  set(target glintwork_${arg_NAME})
  add_library(${target} STATIC ${arg_SOURCES})
  add_library(glintwork::${arg_NAME} ALIAS ${target})
  set_target_properties(${target} PROPERTIES OUTPUT_NAME glintwork-${arg_NAME})
  if(arg_ASSERTS)
    glintwork_target_flags(${target} ASSERTS)
  else()
    glintwork_target_flags(${target})
  endif()
  target_compile_features(${target} PUBLIC cxx_std_17)
  if(arg_TEST_ONLY)
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/tests)
  endif()
  target_include_directories(${target} PUBLIC ${arg_INCLUDES})
  target_link_libraries(${target} PUBLIC ${arg_PUBLIC} PRIVATE ${arg_PRIVATE})
endfunction()

function(glintwork_add_program)
  cmake_parse_arguments(PARSE_ARGV 0 arg "TEST;ASSERTS;INSTALL" "NAME"
                        "SOURCES;LIBRARIES;DEFINITIONS")
  add_executable(${arg_NAME} ${arg_SOURCES})
  if(arg_ASSERTS)
    glintwork_target_flags(${arg_NAME} ASSERTS)
  else()
    glintwork_target_flags(${arg_NAME})
  endif()
  if(arg_TEST)
    target_include_directories(${arg_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  endif()
  target_compile_definitions(${arg_NAME} PRIVATE ${arg_DEFINITIONS})
  target_link_libraries(${arg_NAME} PRIVATE ${arg_LIBRARIES})
  if(arg_INSTALL)
    install(TARGETS ${arg_NAME} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endfunction()

function(glintwork_add_shared_test_library)
  cmake_parse_arguments(PARSE_ARGV 0 arg "PRELOAD" "NAME" "SOURCES;PRIVATE")
  add_library(${arg_NAME} SHARED ${arg_SOURCES})
  if(arg_PRELOAD)
    glintwork_target_flags(${arg_NAME} NOT_INSTRUMENTED)
    set_target_properties(${arg_NAME} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/lib)
  else()
    glintwork_target_flags(${arg_NAME})
  endif()
  target_include_directories(${arg_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${arg_NAME} PRIVATE ${arg_PRIVATE})
endfunction()

function(glintwork_add_gtest)
  cmake_parse_arguments(PARSE_ARGV 0 arg "NO_MAIN" "NAME;PREFIX;WORKING_DIRECTORY"
                        "SOURCES;LIBRARIES;LABELS;DEFINITIONS")
  set(main GTest::gtest_main)
  if(arg_NO_MAIN)
    set(main GTest::gtest)
  endif()
  glintwork_add_program(NAME ${arg_NAME} TEST SOURCES ${arg_SOURCES}
    LIBRARIES ${arg_LIBRARIES} ${main}
    DEFINITIONS ${arg_DEFINITIONS})
  set(options TEST_PREFIX ${arg_PREFIX}. DISCOVERY_TIMEOUT 30)
  if(CMAKE_CROSSCOMPILING)
    # Listed by the emulator when the tests run rather than after each build, so that building
    # needs no Wine.
    list(APPEND options DISCOVERY_MODE PRE_TEST)
  endif()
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
  glintwork_target_flags(${target} ASSERTS)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${target} PRIVATE ${arg_LIBRARIES})
  foreach(set corpus regressions)
    add_test(NAME fuzz.${arg_NAME}.${set}
      COMMAND ${target} ${replay_options} ${CMAKE_CURRENT_SOURCE_DIR}/${arg_NAME}/${set})
  endforeach()
endfunction()

function(glintwork_add_script_test)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "NAME;TIMEOUT;WORKING_DIRECTORY;FIXTURES_SETUP"
                        "COMMAND;LABELS;ENVIRONMENT;FIXTURES_REQUIRED")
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
  foreach(fixture SETUP REQUIRED)
    if(arg_FIXTURES_${fixture})
      set_tests_properties(${arg_NAME} PROPERTIES FIXTURES_${fixture} "${arg_FIXTURES_${fixture}}")
    endif()
  endforeach()
endfunction()

function(glintwork_add_skipped_tests)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "NAMES;REASON" "")
  add_test(NAME ${arg_NAMES} COMMAND ${CMAKE_COMMAND} -E echo "not run here: ${arg_REASON}")
  set_tests_properties(${arg_NAMES} PROPERTIES LABELS skipped
                       SKIP_REGULAR_EXPRESSION "^not run here: ")
  set_property(GLOBAL APPEND PROPERTY GLINTWORK_SKIPPED_TESTS "${arg_NAMES}: ${arg_REASON}")
  get_property(lines GLOBAL PROPERTY GLINTWORK_SKIPPED_TESTS)
  string(REPLACE ";" "\n" text "${lines}")
  file(WRITE ${PROJECT_BINARY_DIR}/skipped-tests.txt "${text}\n")
endfunction()

# Stops the configure at a compiled target of the folder DIR or below that no helper made: it
# would be built without the project's flags.
function(glintwork_check_targets dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    get_target_property(flags ${target} GLINTWORK_FLAGS)
    if(type MATCHES "EXECUTABLE|LIBRARY" AND NOT type STREQUAL "INTERFACE_LIBRARY" AND NOT flags)
      message(FATAL_ERROR "${target} (${type} in ${dir}) is not made by a helper of "
                          "cmake/glintwork_targets.cmake (glintwork_add_program, "
                          "glintwork_add_library, ...), so it lacks the project's compile "
                          "flags.")
    endif()
  endforeach()
  get_property(folders DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(folder ${folders})
    glintwork_check_targets(${folder})
  endforeach()
endfunction()
