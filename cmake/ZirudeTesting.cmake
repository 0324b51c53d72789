# One place that registers tests with ctest and labels them, so a developer can run a fast subset
# (`ctest -L unit`) while CI runs everything.
#
#   zirude_add_gtest(<target> LABEL <unit|e2e|slow> SOURCES <files...> [LIBRARIES <libs...>])
#
# Every test suite of the GoogleTest executable becomes one ctest test carrying the label, found when
# ctest starts (cmake/ZirudeGtestSuites.cmake); its cases run in one process.
find_package(GTest REQUIRED)

#   zirude_build_as_test(<targets...>)
# Builds the named test programs and test-only libraries with the flags of code built to be tested
# (ZIRUDE_TEST_BUILD_OPTIONS: -O1 and line tables), where the build type would optimise further: they
# run for seconds, and a failure's stack trace reads only the line tables. Everything else keeps the
# build type's flags: the library, and whatever a benchmark times or compares against (the simulated
# core, the test support with its reference solver), so that a benchmark measures code built as users
# build it. The sanitizer trees already build everything this way; the fuzz tree keeps -O2 throughout.
function(zirude_build_as_test)
  if(CMAKE_BUILD_TYPE MATCHES "^(RelWithDebInfo|Release|MinSizeRel)$" AND NOT ZIRUDE_SANITIZE AND NOT ZIRUDE_FUZZ)
    foreach(target ${ARGN})
      target_compile_options(${target} PRIVATE ${ZIRUDE_TEST_BUILD_OPTIONS})
    endforeach()
  endif()
endfunction()

function(zirude_add_gtest target)
  cmake_parse_arguments(ARG "" "LABEL" "SOURCES;LIBRARIES" ${ARGN})
  if(NOT ARG_LABEL MATCHES "^(unit|e2e|slow)$")
    message(FATAL_ERROR "zirude_add_gtest(${target}): LABEL must be unit, e2e or slow")
  endif()
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE zirude_core ${ARG_LIBRARIES} GTest::gtest GTest::gmock GTest::gtest_main)
  zirude_build_as_test(${target})
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  file(GENERATE OUTPUT ${include_file} CONTENT
"set(ZIRUDE_GTEST_PROGRAM \"$<TARGET_FILE:${target}>\")
set(ZIRUDE_GTEST_LABEL ${ARG_LABEL})
set(ZIRUDE_GTEST_WORKING_DIRECTORY \"${CMAKE_CURRENT_BINARY_DIR}\")
include(\"${PROJECT_SOURCE_DIR}/cmake/ZirudeGtestSuites.cmake\")
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

#   zirude_add_test_command(<name> LABEL <unit|e2e|slow> COMMAND <cmd...> [WORKING_DIRECTORY <dir>])
# For tests that are not GoogleTest executables (pytest, scripts).
function(zirude_add_test_command name)
  cmake_parse_arguments(ARG "" "LABEL;WORKING_DIRECTORY" "COMMAND" ${ARGN})
  if(NOT ARG_LABEL MATCHES "^(unit|e2e|slow)$")
    message(FATAL_ERROR "zirude_add_test_command(${name}): LABEL must be unit, e2e or slow")
  endif()
  if(NOT ARG_WORKING_DIRECTORY)
    set(ARG_WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  add_test(NAME ${name} COMMAND ${ARG_COMMAND} WORKING_DIRECTORY ${ARG_WORKING_DIRECTORY})
  set_tests_properties(${name} PROPERTIES LABELS ${ARG_LABEL})
endfunction()
