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
  if(WIN32 AND DEFINED PEXO_WINDOWS_SKIP_${name})
    pexo_skipped_test(${name} "${PEXO_WINDOWS_SKIP_${name}}")
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt::Test ${T_LIBS})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  if(WIN32)
    target_link_libraries(${name} PRIVATE ws2_32)  # the tests' own plain-socket peers
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/windows/children_end_with_test.cpp)
  endif()
  if(WIN32 AND CMAKE_CROSSCOMPILING_EMULATOR)
    add_test(NAME ${name} COMMAND ${CMAKE_BINARY_DIR}/wine-qtest $<TARGET_FILE:${name}>)
  else()
    add_test(NAME ${name} COMMAND ${name})
  endif()
  set(tsan "suppressions=${PEXO_SANITIZER_DIR}/tsan.supp halt_on_error=1 second_deadlock_stack=1")
  if(T_TSAN_OWN_CODE_ONLY)
    string(APPEND tsan " ignore_noninstrumented_modules=1")
  endif()
  set(env "QT_QPA_PLATFORM=offscreen"
          "LSAN_OPTIONS=suppressions=${PEXO_SANITIZER_DIR}/lsan.supp"
          "TSAN_OPTIONS=${tsan}"
          "UBSAN_OPTIONS=print_stacktrace=1 halt_on_error=1")
  if(WIN32)
    # Qt's messages reach standard error only when asked to under wine.
    list(APPEND env "QT_FORCE_STDERR_LOGGING=1")
    if(PEXO_TEST_FONTS)
      list(APPEND env "QT_QPA_FONTDIR=${PEXO_RUN_PATH_PREFIX}${PEXO_TEST_FONTS}")
    endif()
  endif()
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}")
endfunction()

# pexo_skipped_test(NAME REASON): a suite that cannot run on this platform, in
# the list all the same, skipped with its reason (on standard output).
function(pexo_skipped_test name reason)
  add_test(NAME ${name} COMMAND sh -c "echo \"$1 skipped on Windows: $2\"; exit 77" sh ${name} "${reason}")
  set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77 LABELS windows_skip)
endfunction()

# pexo_test_runs(TEST VARIABLE TARGET...): the test starts the program TARGET,
# whose path it finds in the environment variable VARIABLE (tests/test_programs.h);
# pairs of VARIABLE TARGET may follow. Not compiled in: an object that names the
# build folder could not serve a clone in another folder from the compiler cache.
function(pexo_test_runs test)
  if(WIN32 AND DEFINED PEXO_WINDOWS_SKIP_${test})
    return()
  endif()
  set(pairs ${ARGN})
  while(pairs)
    list(POP_FRONT pairs variable target)
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT "${variable}=${PEXO_RUN_PATH_PREFIX}$<TARGET_FILE:${target}>")
    add_dependencies(${test} ${target})
  endwhile()
endfunction()

# pexo_add_to_executables(DIR OBJLIB): the objects of OBJLIB go into every
# program defined in DIR and below.
function(pexo_add_to_executables dir objlib)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "EXECUTABLE")
      target_sources(${t} PRIVATE $<TARGET_OBJECTS:${objlib}>)
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(d IN LISTS subdirs)
    pexo_add_to_executables(${d} ${objlib})
  endforeach()
endfunction()
