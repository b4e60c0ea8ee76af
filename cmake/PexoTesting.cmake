# pexo_add_qtest(NAME SOURCES... LIBS libs...): one Qt Test executable run headless by CTest.
set(PEXO_SANITIZER_DIR ${CMAKE_SOURCE_DIR}/tests/sanitizers)
#
# TSAN_OWN_CODE_ONLY: under ThreadSanitizer, judge only accesses made by our own
# (instrumented) code. Suites that pass queued signals between the engine's
# worker and the window, or run the tool as a process that does, or have Qt's
# thread pool convert images, meet false reports inside Qt's uninstrumented
# posted-event queue and pool that no suppression can name (Debian's Qt has no
# symbols); this keeps them under the checker for everything of ours.
function(pexo_add_qtest name)
  cmake_parse_arguments(T "TSAN_OWN_CODE_ONLY" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt::Test ${T_LIBS})
  add_test(NAME ${name} COMMAND ${name})
  set(tsan "suppressions=${PEXO_SANITIZER_DIR}/tsan.supp halt_on_error=1 second_deadlock_stack=1")
  if(T_TSAN_OWN_CODE_ONLY)
    string(APPEND tsan " ignore_noninstrumented_modules=1")
  endif()
  set(env "QT_QPA_PLATFORM=offscreen"
          "LSAN_OPTIONS=suppressions=${PEXO_SANITIZER_DIR}/lsan.supp"
          "TSAN_OPTIONS=${tsan}"
          "UBSAN_OPTIONS=print_stacktrace=1 halt_on_error=1")
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}")
endfunction()
