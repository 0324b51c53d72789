# Run by ctest before it runs any test (a TEST_INCLUDE_FILES script, see ZirudeTesting.cmake): asks a
# GoogleTest program for its cases and registers one ctest test per test suite, so a suite's cases share
# one process start instead of paying one each.
#
# Expects: ZIRUDE_GTEST_PROGRAM (the program), ZIRUDE_GTEST_LABEL, ZIRUDE_GTEST_WORKING_DIRECTORY.
if(NOT EXISTS "${ZIRUDE_GTEST_PROGRAM}")
  # Not built yet: one test that fails and says so, rather than silently running nothing.
  get_filename_component(missing_name "${ZIRUDE_GTEST_PROGRAM}" NAME)
  add_test("${missing_name}_NOT_BUILT" "${ZIRUDE_GTEST_PROGRAM}")
  return()
endif()

execute_process(
  COMMAND "${ZIRUDE_GTEST_PROGRAM}" --gtest_list_tests
  WORKING_DIRECTORY "${ZIRUDE_GTEST_WORKING_DIRECTORY}"
  OUTPUT_VARIABLE listing
  RESULT_VARIABLE listing_result
  ERROR_VARIABLE listing_error
  TIMEOUT 60)
if(NOT listing_result EQUAL 0)
  message(FATAL_ERROR "${ZIRUDE_GTEST_PROGRAM} --gtest_list_tests failed (${listing_result}):\n${listing_error}")
endif()

# A suite line starts in the first column and ends with '.', optionally followed by a comment
# ("  # TypeParam = ..."); case lines are indented.
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    set(suite "${CMAKE_MATCH_1}")
    add_test("${suite}" "${ZIRUDE_GTEST_PROGRAM}" "--gtest_filter=${suite}.*" "--gtest_brief=1")
    set_tests_properties("${suite}" PROPERTIES
      LABELS "${ZIRUDE_GTEST_LABEL}"
      WORKING_DIRECTORY "${ZIRUDE_GTEST_WORKING_DIRECTORY}")
  endif()
endforeach()
