include(GoogleTest)

# Test folders and their families, "folder=family" (a fuzzer's folder under fuzz/ counts as that
# folder): `ctest -R <family>` runs one family alone.
set(VIXO_TEST_FAMILIES
  colour=colour geometry=geometry jpeg=jpeg jpeg_kernel=jpeg framework=framework descriptor=framework
  kernel_base=framework vtrace=trace trace_client=trace devcomm=devcomm platform=platform
  example_host=examples suite=suite)

# vixo_test_name(OUT NAME): NAME under the family of the current test folder, "<family>.NAME".
# The test functions below name every test through here, so a test added to a folder takes its
# family without more ado; a test added with add_test must be named through here too.
function(vixo_test_name out name)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REGEX REPLACE "^fuzz/" "" folder "${folder}")
  string(REGEX REPLACE "/.*" "" folder "${folder}")
  set(family "")
  foreach(pair IN LISTS VIXO_TEST_FAMILIES)
    if(pair MATCHES "^${folder}=(.*)$")
      set(family ${CMAKE_MATCH_1})
    endif()
  endforeach()
  if(NOT family)
    message(FATAL_ERROR "tests/${folder} has no test family in cmake/Testing.cmake")
  endif()
  set(${out} "${family}.${name}" PARENT_SCOPE)
endfunction()

# vixo_check_test_families(DIR): every test added below DIR by name (add_test) carries a family,
# so that no test slips out of `ctest -R <family>`.
function(vixo_check_test_families dir)
  set(families "")
  foreach(pair IN LISTS VIXO_TEST_FAMILIES)
    string(REGEX REPLACE ".*=" "" family "${pair}")
    list(APPEND families ${family})
  endforeach()
  list(REMOVE_DUPLICATES families)
  list(JOIN families "|" alternatives)
  get_property(tests DIRECTORY ${dir} PROPERTY TESTS)
  foreach(test IN LISTS tests)
    if(NOT test MATCHES "^(${alternatives})\\.")
      message(FATAL_ERROR "test ${test} in ${dir} has no family: name it with vixo_test_name")
    endif()
  endforeach()
  get_property(children DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(child IN LISTS children)
    vixo_check_test_families(${child})
  endforeach()
endfunction()

# vixo_add_gtest(NAME SOURCES ... [LIBS ...] [LABELS ...])
# One GoogleTest binary; every test case becomes its own ctest entry, named under its family
# (vixo_test_name). Label "tsan" puts it in the
# ThreadSanitizer run, label "no_emulation" keeps it out of the run under user-mode emulation (a
# test that runs a test binary again in a child execs it through $VIXO_TEST_EMULATOR when that is
# set, and needs no such label).
function(vixo_add_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  vixo_own_target(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  set(props ENVIRONMENT "VIXO_TEST_LIB_DIR=${CMAKE_LIBRARY_OUTPUT_DIRECTORY}")
  if(ARG_LABELS)
    list(APPEND props LABELS "${ARG_LABELS}")
  endif()
  vixo_test_name(prefix "")
  # A row's test name is its own name: the printed parameter value (raw bytes, addresses among
  # them) would make the name differ from build to build.
  gtest_discover_tests(${name}
    TEST_PREFIX "${prefix}"
    NO_PRETTY_VALUES
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    PROPERTIES ${props})
endfunction()

# vixo_add_fuzzer(NAME SOURCES ... [LIBS ...] [SEEDS_FROM target] [RUNS n])
# A libFuzzer target (the fuzz build only adds tests/support and tests/fuzz). Its ctest entry makes the seed corpus with the
# SEEDS_FROM program (which writes seed files into the folder it is given) and runs a bounded number
# of inputs.
function(vixo_add_fuzzer name)
  cmake_parse_arguments(ARG "" "SEEDS_FROM;RUNS" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_RUNS)
    set(ARG_RUNS 20000)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  vixo_own_target(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  add_dependencies(fuzz_all ${name})
  set(corpus ${CMAKE_CURRENT_BINARY_DIR}/${name}_corpus)
  if(ARG_SEEDS_FROM)
    add_dependencies(fuzz_all ${ARG_SEEDS_FROM})
    set(seed_cmd "$<TARGET_FILE:${ARG_SEEDS_FROM}> ${corpus} &&")
  else()
    set(seed_cmd "")
  endif()
  vixo_test_name(test_name ${name})
  add_test(NAME ${test_name}
    COMMAND sh -c "rm -rf ${corpus} && mkdir -p ${corpus} && ${seed_cmd} $<TARGET_FILE:${name}> -runs=${ARG_RUNS} -max_total_time=60 -rss_limit_mb=2048 ${corpus}")
  set_tests_properties(${test_name} PROPERTIES LABELS fuzz)
endfunction()

# vixo_expect_example_host_run(NAME WORKSPACE BUILT LAUNCHED): the test ExampleHost.RunsNAME of the
# folder's family passes
# when the host's report shows WORKSPACE, a successful task request, BUILT and LAUNCHED, in that
# order. A pass expression makes ctest ignore the exit code, so sanitizer findings fail it by their
# text.
function(vixo_expect_example_host_run name workspace built launched)
  vixo_test_name(test_name ExampleHost.Runs${name})
  set_tests_properties(${test_name} PROPERTIES
    PASS_REGULAR_EXPRESSION "${workspace}.*task request 1: result 0x0 \\(success\\).*${built}.*launched: ${launched}"
    FAIL_REGULAR_EXPRESSION "report ;AddressSanitizer;runtime error")
endfunction()

# vixo_add_example_host_test(OUT NAME ARGUMENTS): test NAME of the folder's family, the example
# host's run of the plug-in with ARGUMENTS (the host's arguments after --plugin); OUT gets the
# test's full name.
function(vixo_add_example_host_test out name arguments)
  separate_arguments(arguments UNIX_COMMAND "${arguments}")
  vixo_test_name(test_name ${name})
  add_test(NAME ${test_name} COMMAND vixo_example_host --plugin $<TARGET_FILE:vixo_rtkernel> ${arguments})
  set(${out} ${test_name} PARENT_SCOPE)
endfunction()

# vixo_add_example_host_runs(LAUNCHED ROW...): one example-host run of the plug-in per row
# "NAME|WORKSPACE|BUILT|ARGUMENTS" (ARGUMENTS: the host's arguments after --plugin), each expected
# as vixo_expect_example_host_run says. Rows cannot hold a semicolon.
function(vixo_add_example_host_runs launched)
  if(NOT TARGET vixo_example_host)
    return()
  endif()
  foreach(run IN LISTS ARGN)
    string(REPLACE "|" ";" fields "${run}")
    list(POP_FRONT fields name workspace built arguments)
    vixo_add_example_host_test(test_name ExampleHost.Runs${name} "${arguments}")
    vixo_expect_example_host_run(${name} "${workspace}" "${built}" "${launched}")
  endforeach()
endfunction()

# vixo_add_example_host_refusals(ROW...): one example-host run of the plug-in per row
# "NAME|MESSAGE|ARGUMENTS", named ExampleHost.RefusesNAME, that passes when the output shows
# MESSAGE and nothing was launched.
function(vixo_add_example_host_refusals)
  if(NOT TARGET vixo_example_host)
    return()
  endif()
  foreach(run IN LISTS ARGN)
    string(REPLACE "|" ";" fields "${run}")
    list(POP_FRONT fields name message arguments)
    vixo_add_example_host_test(test_name ExampleHost.Refuses${name} "${arguments}")
    set_tests_properties(${test_name} PROPERTIES
      PASS_REGULAR_EXPRESSION "${message}"
      FAIL_REGULAR_EXPRESSION "launched;AddressSanitizer;runtime error")
  endforeach()
endfunction()
