# Install rules: libraries, public headers, the CMake package qelLib (one component per public
# library) and one pkg-config file each; then the Debian packages built from them.
# Install components: "runtime" (shared libraries, programs, data), "dev" (headers, link names,
# CMake and pkg-config files) and "doc" (the HTML reference, see cmake/qelDocs.cmake); rules
# elsewhere that name none fall into "runtime".
include(CMakePackageConfigHelpers)

get_property(qel_libraries GLOBAL PROPERTY QEL_LIBRARIES)
get_property(qel_interfaces GLOBAL PROPERTY QEL_INTERFACE_TARGETS)

set(qel_public)
set(qel_internal)
foreach(lib IN LISTS qel_libraries)
  get_property(internal TARGET ${lib} PROPERTY QEL_INTERNAL)
  if(internal)
    list(APPEND qel_internal ${lib})
  else()
    list(APPEND qel_public ${lib})
  endif()
endforeach()

set(qel_lib_destinations
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT dev
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
install(TARGETS ${qel_public} ${qel_interfaces} EXPORT qelLibTargets ${qel_lib_destinations})
# Internal libraries: the files only, without link names. CMake needs an imported target for one
# that a public library links (qelPlatform), to find it when linking a program; that target carries
# no include folders and no usage of its own, and no public target's link interface names it.
foreach(lib IN LISTS qel_internal)
  set(needed FALSE)
  foreach(user IN LISTS qel_public)
    get_property(links TARGET ${user} PROPERTY LINK_LIBRARIES)
    if(lib IN_LIST links)
      set(needed TRUE)
    endif()
  endforeach()
  if(needed)
    install(TARGETS ${lib} EXPORT qelLibTargets LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime
            NAMELINK_SKIP)
  else()
    install(TARGETS ${lib} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_SKIP)
  endif()
endforeach()

# The public headers: qelTypes.h, then each public library's. The reference covers the same list.
set(QEL_PUBLIC_HEADER_FILES ${PROJECT_SOURCE_DIR}/base/types/qelTypes.h)
foreach(lib IN LISTS qel_public)
  get_property(headers TARGET ${lib} PROPERTY QEL_PUBLIC_HEADERS)
  list(APPEND QEL_PUBLIC_HEADER_FILES ${headers})
endforeach()
install(FILES ${QEL_PUBLIC_HEADER_FILES} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/qelLib COMPONENT dev)
include(${PROJECT_SOURCE_DIR}/cmake/qelDocs.cmake)

# pkg-config files locate the prefix from their own folder, so a moved or unpacked tree still works.
set(qel_pc_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
if(IS_ABSOLUTE "${qel_pc_dir}")
  set(QEL_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH qel_pc_up "/prefix/${qel_pc_dir}" "/prefix")
  string(REGEX REPLACE "/$" "" qel_pc_up "${qel_pc_up}")
  set(QEL_PC_PREFIX "\${pcfiledir}/${qel_pc_up}")
endif()
foreach(lib IN LISTS qel_public)
  get_property(QEL_PC_REQUIRES TARGET ${lib} PROPERTY QEL_PKG_REQUIRES)
  set(QEL_PC_NAME ${lib})
  configure_file(${PROJECT_SOURCE_DIR}/cmake/qelLibrary.pc.in ${CMAKE_CURRENT_BINARY_DIR}/pkgconfig/${lib}.pc @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/pkgconfig/${lib}.pc DESTINATION ${qel_pc_dir} COMPONENT dev)
endforeach()

set(QEL_COMPONENTS "${qel_public}")
install(EXPORT qelLibTargets NAMESPACE qel:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/qelLib COMPONENT dev)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/qelLibConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/qelLibConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/qelLib)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/qelLibConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/qelLibConfig.cmake ${CMAKE_CURRENT_BINARY_DIR}/qelLibConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/qelLib COMPONENT dev)

include(cmake/qelDebian.cmake)
