# Install rules: libraries, public headers, the CMake package qelLib (one component per public
# library) and one pkg-config file each; then the Debian packages built from them.
# Install components: one per shared library, named as its target (the library and its soname link),
# "qelAnsiPrinter" (the program, its manual page and sample), "dev" (headers, link names, CMake and
# pkg-config files) and "doc" (cmake/qelDocs.cmake); each becomes one Debian package.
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

foreach(lib IN LISTS qel_public)
  install(TARGETS ${lib} EXPORT qelLibTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT ${lib} NAMELINK_COMPONENT dev
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${lib})
endforeach()
install(TARGETS ${qel_interfaces} EXPORT qelLibTargets)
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
    install(TARGETS ${lib} EXPORT qelLibTargets LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT ${lib}
            NAMELINK_SKIP)
  else()
    install(TARGETS ${lib} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT ${lib} NAMELINK_SKIP)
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

# pkg-config files. The prefix is known only at install time (`cmake --install --prefix` and CPack
# choose it after configuring), so the files are configured here but for their prefix and run path,
# which cmake/qelPkgConfigInstall.cmake fills in as it installs them:
# - at a system prefix, /usr or /usr/local, they name the prefix itself and give no run path, as
#   Debian's own files do: the compiler, the linker and the dynamic loader (through ldconfig's cache
#   for /usr/local/lib) search there already, and pkg-config leaves out its standard -I and -L;
# - anywhere else they find the prefix from their own folder (${pcfiledir}) and give programs a run
#   path to it, so a moved or unpacked tree still works.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  message(FATAL_ERROR "The pkg-config files need CMAKE_INSTALL_LIBDIR and CMAKE_INSTALL_INCLUDEDIR relative to the prefix")
endif()
set(qel_pc_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
set(qel_pc_templates)
foreach(lib IN LISTS qel_public)
  get_property(QEL_PC_REQUIRES TARGET ${lib} PROPERTY QEL_PKG_REQUIRES)
  set(QEL_PC_NAME ${lib})
  # Kept for the install-time pass.
  foreach(late QEL_PC_PREFIX QEL_PC_RUN_PATH)
    set(${late} "@${late}@")
  endforeach()
  configure_file(${PROJECT_SOURCE_DIR}/cmake/qelLibrary.pc.in ${CMAKE_CURRENT_BINARY_DIR}/pkgconfig/${lib}.pc.in @ONLY)
  list(APPEND qel_pc_templates ${CMAKE_CURRENT_BINARY_DIR}/pkgconfig/${lib}.pc.in)
endforeach()
install(CODE "set(QEL_PC_TEMPLATES \"${qel_pc_templates}\")
set(QEL_PC_DESTINATION \"${qel_pc_dir}\")
set(QEL_PC_STAGE \"${CMAKE_CURRENT_BINARY_DIR}/pkgconfig/installed\")" COMPONENT dev)
install(SCRIPT ${PROJECT_SOURCE_DIR}/cmake/qelPkgConfigInstall.cmake COMPONENT dev)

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
