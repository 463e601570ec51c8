# Registers a GoogleTest program's tests with CTest one suite at a time: each
# suite runs in one process of its own (`--gtest_filter=Suite.*`). A process
# per case started and loaded the libraries some 2,600 times a run for work
# that takes milliseconds; a process per suite keeps the suites apart (a
# fault's report names its suite, and one suite's leftovers never reach
# another) at a seventh of the starts.
#
# Run by the test program's build (cmake -P) with:
#   PROGRAM     the test program
#   CTEST_FILE  the file CTest includes: one add_test per suite
#   CASES_FILE  every case, one `Suite.Case` a line (what `--gtest_filter`
#               patterns in the documents are checked against)
#   TEST_TMPDIR the temporary folder of the build tree
#   LABELS      the labels of every suite (a list, may be empty)
execute_process(COMMAND "${PROGRAM}" --gtest_list_tests
                OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result TIMEOUT 60)
get_filename_component(program_name "${PROGRAM}" NAME)
if(NOT result EQUAL 0)
  # The program cannot even list its tests: one test that fails says so.
  file(WRITE "${CTEST_FILE}"
       "add_test([==[${program_name}.ListsItsTests]==] [==[${PROGRAM}]==] --gtest_list_tests)\n")
  file(WRITE "${CASES_FILE}" "")
  return()
endif()

string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites)
set(cases)
set(suite)
foreach(line IN LISTS lines)
  if(line MATCHES "^([A-Za-z0-9_/]+)\\.( |$)")
    set(suite "${CMAKE_MATCH_1}")
    if(NOT suite MATCHES "^DISABLED_|/DISABLED_")
      list(APPEND suites "${suite}")
    endif()
  elseif(suite AND line MATCHES "^  ([A-Za-z0-9_/]+)")
    list(APPEND cases "${suite}.${CMAKE_MATCH_1}")
  endif()
endforeach()

set(script)
string(REPLACE ";" "\\;" labels "${LABELS}")
foreach(suite IN LISTS suites)
  string(APPEND script
         "add_test([==[${suite}]==] [==[${PROGRAM}]==] [==[--gtest_filter=${suite}.*]==])\n"
         "set_tests_properties([==[${suite}]==] PROPERTIES ENVIRONMENT LIBGL_ALWAYS_SOFTWARE=1 "
         "ENVIRONMENT_MODIFICATION [==[TMPDIR=set:${TEST_TMPDIR}]==]")
  if(LABELS)
    string(APPEND script " LABELS [==[${labels}]==]")
  endif()
  string(APPEND script ")\n")
endforeach()
file(WRITE "${CTEST_FILE}" "${script}")
list(JOIN cases "\n" case_lines)
file(WRITE "${CASES_FILE}" "${case_lines}\n")
