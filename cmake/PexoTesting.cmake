# pexo_add_qtest(NAME SOURCES... LIBS libs...): one Qt Test executable run headless by CTest.
set(PEXO_SANITIZER_DIR ${CMAKE_SOURCE_DIR}/tests/sanitizers)
function(pexo_add_qtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt5::Test ${T_LIBS})
  add_test(NAME ${name} COMMAND ${name})
  set(env "QT_QPA_PLATFORM=offscreen"
          "LSAN_OPTIONS=suppressions=${PEXO_SANITIZER_DIR}/lsan.supp"
          "TSAN_OPTIONS=suppressions=${PEXO_SANITIZER_DIR}/tsan.supp halt_on_error=1 second_deadlock_stack=1"
          "UBSAN_OPTIONS=print_stacktrace=1 halt_on_error=1")
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}")
endfunction()
