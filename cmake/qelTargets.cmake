# Common settings of the project's own targets.

# Flags for code we write; warnings are errors here only.
function(qel_project_flags target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror -ffp-contract=off -fno-semantic-interposition)
  if(QEL_FUZZ)
    # Libraries are instrumented for coverage; the fuzz programs add the fuzzer's main.
    # A sanitizer report must stop the run, or the smoke runs pass over it.
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link,address,undefined,float-cast-overflow
                                              -fno-sanitize-recover=all -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined,float-cast-overflow)
  elseif(QEL_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all
                                              -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined,float-cast-overflow)
  elseif(QEL_TSAN)
    # -Wno-tsan: the handle table keeps its fences; under this sanitizer it counts every use instead.
    target_compile_options(${target} PRIVATE -fsanitize=thread -fno-omit-frame-pointer -Wno-tsan)
    target_link_options(${target} PRIVATE -fsanitize=thread)
  endif()
endfunction()

# qel_add_library(NAME [INTERNAL] SOURCES ... HEADERS ... [LINK ...] [PRIVATE_LINK ...])
# A shared library whose headers are consumed as #include "qelX.h" or #include <qelLib/qelX.h>.
# An INTERNAL one installs no headers and no pkg-config file and offers installed programs nothing
# to compile or link with: only the public libraries link it, privately.
function(qel_add_library name)
  cmake_parse_arguments(ARG "INTERNAL" "" "SOURCES;HEADERS;LINK;PRIVATE_LINK;INCLUDE_DIRS" ${ARGN})
  add_library(${name} SHARED ${ARG_SOURCES} ${ARG_HEADERS})
  add_library(qel::${name} ALIAS ${name})
  qel_project_flags(${name})
  foreach(dir IN LISTS ARG_INCLUDE_DIRS)
    target_include_directories(${name} PUBLIC $<BUILD_INTERFACE:${dir}>)
  endforeach()
  if(ARG_INTERNAL)
    foreach(dep IN LISTS ARG_LINK)
      target_link_libraries(${name} PUBLIC $<BUILD_INTERFACE:${dep}>)
    endforeach()
    target_link_libraries(${name} PRIVATE ${ARG_PRIVATE_LINK})
  else()
    target_include_directories(${name} PUBLIC $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>
                                              $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/qelLib>)
    target_link_libraries(${name} PUBLIC ${ARG_LINK} PRIVATE ${ARG_PRIVATE_LINK})
  endif()
  set_target_properties(${name} PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
  set_property(GLOBAL APPEND PROPERTY QEL_LIBRARIES ${name})
  set_property(TARGET ${name} PROPERTY QEL_INTERNAL ${ARG_INTERNAL})
  if(NOT ARG_INTERNAL)
    set_property(TARGET ${name} PROPERTY QEL_PUBLIC_HEADERS "${ARG_HEADERS}")
  endif()
endfunction()

# Test code is compiled without optimisation and with line tables only: the typed suites are large
# and their optimised, instrumented builds cost minutes a file, while the libraries under test keep
# the build type's flags.
set(QEL_TEST_CODE_FLAGS "-O0;-g1" CACHE STRING "Compile flags added to the test programs")
# Each program runs as a few shards rather than one process per test: a process costs far more under
# the sanitizers than most tests do. A failing shard's output names the failing test.
set(QEL_TEST_SHARDS 8 CACHE STRING "CTest entries per test program")

# qel_add_tests(NAME SOURCES ... LINK ...): one GoogleTest program run through CTest.
function(qel_add_tests name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  qel_project_flags(${name})
  target_compile_options(${name} PRIVATE ${QEL_TEST_CODE_FLAGS})
  target_link_libraries(${name} PRIVATE ${ARG_LINK} qelTestSupport GTest::gtest)
  math(EXPR last "${QEL_TEST_SHARDS} - 1")
  foreach(shard RANGE ${last})
    add_test(NAME ${name}.shard${shard} COMMAND ${name} --gtest_brief=1)
    set_tests_properties(${name}.shard${shard} PROPERTIES
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${QEL_TEST_SHARDS};GTEST_SHARD_INDEX=${shard}" TIMEOUT 300)
  endforeach()
endfunction()

# qel_gzip(INPUT OUTPUT): compresses a file as Debian ships manual pages and changelogs (gzip -9n:
# no name, no time stamp, so the same input gives the same bytes), when the project is configured.
function(qel_gzip input output)
  execute_process(COMMAND gzip -9n -c ${input} OUTPUT_FILE ${output} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "gzip of ${input} failed: ${result}")
  endif()
endfunction()
