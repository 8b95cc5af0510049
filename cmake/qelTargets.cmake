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
  endif()
endfunction()

# qel_add_library(NAME SOURCES ... HEADERS ... [LINK ...] [PRIVATE_LINK ...])
# A shared library whose headers are consumed as #include "qelX.h".
function(qel_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;HEADERS;LINK;PRIVATE_LINK;INCLUDE_DIRS" ${ARGN})
  add_library(${name} SHARED ${ARG_SOURCES} ${ARG_HEADERS})
  add_library(qel::${name} ALIAS ${name})
  qel_project_flags(${name})
  foreach(dir IN LISTS ARG_INCLUDE_DIRS)
    target_include_directories(${name} PUBLIC $<BUILD_INTERFACE:${dir}>)
  endforeach()
  target_include_directories(${name} PUBLIC $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/qelLib>)
  target_link_libraries(${name} PUBLIC ${ARG_LINK} PRIVATE ${ARG_PRIVATE_LINK})
  set_target_properties(${name} PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
  set_property(GLOBAL APPEND PROPERTY QEL_LIBRARIES ${name})
  set_property(TARGET ${name} PROPERTY QEL_PUBLIC_HEADERS "${ARG_HEADERS}")
endfunction()

# qel_add_tests(NAME SOURCES ... LINK ...): one GoogleTest program run through CTest.
function(qel_add_tests name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  qel_project_flags(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LINK} qelTestSupport GTest::gtest)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
endfunction()
