# Helpers shared by every folder of the suite.

set(SUITE_TEST_DIR ${CMAKE_BINARY_DIR}/tests)
set(SUITE_DATA_DIR ${CMAKE_SOURCE_DIR}/../shared/data CACHE PATH "Shared test and benchmark data")

# suite_add_test(name SOURCES a.cpp ... LIBS x y [LABELS l] [ENV K=V ...])
# A GoogleTest executable in build/tests, registered with ctest.
function(suite_add_test name)
  if(NOT SUITE_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    SUITE_DATA_DIR="${SUITE_DATA_DIR}" SUITE_BIN_DIR="${SUITE_BIN_DIR}")
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${SUITE_TEST_DIR})
  add_test(NAME ${name} COMMAND ${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${T_ENV}")
  if(T_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()

# suite_add_qt_test(name SOURCES ... LIBS ...): a QtTest executable (one
# QObject test class per executable), registered with ctest, run offscreen.
function(suite_add_qt_test name)
  if(NOT SUITE_TESTS OR NOT SUITE_GUI)
    return()
  endif()
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} Qt6::Test)
  target_compile_definitions(${name} PRIVATE
    SUITE_DATA_DIR="${SUITE_DATA_DIR}" SUITE_BIN_DIR="${SUITE_BIN_DIR}")
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${SUITE_TEST_DIR})
  add_test(NAME ${name} COMMAND ${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${T_ENV}")
endfunction()

# suite_fuzz_instrument(target): coverage instrumentation for a library that a
# fuzzer exercises.
function(suite_fuzz_instrument target)
  if(SUITE_FUZZ)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
endfunction()

# suite_add_fuzzer(name SOURCES ... LIBS ...): a libFuzzer target in
# build/fuzz; scripts/test.sh runs every one of them briefly.
function(suite_add_fuzzer name)
  if(NOT SUITE_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
endfunction()

# suite_add_bench(name SOURCES ... LIBS ...): a benchmark program in build/bench.
function(suite_add_bench name)
  if(NOT SUITE_BENCH)
    return()
  endif()
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS})
  target_compile_definitions(${name} PRIVATE
    SUITE_DATA_DIR="${SUITE_DATA_DIR}" SUITE_BIN_DIR="${SUITE_BIN_DIR}")
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()
