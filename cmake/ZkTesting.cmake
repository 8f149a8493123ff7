# Helpers for the test suite: GoogleTest binaries and Kuv script tests.

# Tests run headless (ZOP_DISPLAY=none) even on a desktop; a test that wants a screen starts its
# own Xvfb. Every test pins the code page (ZOP_CODEPAGE), so none depends on the machine's locale.
# zk_add_gtest(NAME src... LIBS lib...): one GoogleTest binary, its cases registered with CTest.
function(zk_add_gtest name)
  if(NOT ZK_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  find_package(GTest REQUIRED)
  add_executable(${name} ${ARG_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  include(GoogleTest)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
                       WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
                       PROPERTIES TIMEOUT 120 ENVIRONMENT ZOP_DISPLAY=none
                                  ENVIRONMENT_MODIFICATION ZOP_CODEPAGE=set:1252)
endfunction()

# zk_add_script_tests(DIR runner-target [EXPECTATIONS dir] [PREFIX name]): every *.kuv below DIR
# (outside folders named "data") runs through tests/run_script.sh as test PREFIX/name (default
# "script"); see that file for the expectation files it reads, beside each script or in
# EXPECTATIONS.
function(zk_add_script_tests dir runner)
  cmake_parse_arguments(ARG "" "EXPECTATIONS;PREFIX" "" ${ARGN})
  if(NOT ARG_PREFIX)
    set(ARG_PREFIX script)
  endif()
  file(GLOB_RECURSE scripts RELATIVE ${dir} CONFIGURE_DEPENDS ${dir}/*.kuv)
  foreach(rel IN LISTS scripts)
    if(rel MATCHES "(^|/)data/")
      continue()
    endif()
    string(REGEX REPLACE "\\.kuv$" "" tname "${rel}")
    add_test(NAME ${ARG_PREFIX}/${tname}
             COMMAND bash ${CMAKE_SOURCE_DIR}/tests/run_script.sh $<TARGET_FILE:${runner}> ${dir}/${rel}
                     ${ARG_EXPECTATIONS})
    set_tests_properties(${ARG_PREFIX}/${tname} PROPERTIES TIMEOUT 120 ENVIRONMENT "ZOP_DISPLAY=none;ZOP_CODEPAGE=1252")
  endforeach()
endfunction()

# zk_add_fuzzer(NAME src... LIBS lib...): a libFuzzer target fuzz_NAME (only with ZK_FUZZ);
# its seed corpus lives in fuzz/corpus/NAME.
function(zk_add_fuzzer name)
  if(NOT ZK_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  add_executable(fuzz_${name} ${ARG_UNPARSED_ARGUMENTS})
  target_link_libraries(fuzz_${name} PRIVATE ${ARG_LIBS})
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(fuzz_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
endfunction()

# zk_wrap_allocations(NAME): the test binary's calls of malloc, calloc, realloc and nothrow new go
# through tests/alloc_fail.cpp, which can fail one of them on purpose (tests/alloc_fail.h).
function(zk_wrap_allocations name)
  if(NOT TARGET ${name})
    return()
  endif()
  target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/alloc_fail.cpp)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_options(${name} PRIVATE
      "LINKER:--wrap=malloc,--wrap=calloc,--wrap=realloc"
      "LINKER:--wrap=_ZnwmRKSt9nothrow_t,--wrap=_ZnamRKSt9nothrow_t")
endfunction()
