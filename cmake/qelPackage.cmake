# Install rules: libraries, public headers, the CMake package qelLib and one pkg-config file each.
include(CMakePackageConfigHelpers)

get_property(qel_libraries GLOBAL PROPERTY QEL_LIBRARIES)
get_property(qel_interfaces GLOBAL PROPERTY QEL_INTERFACE_TARGETS)

install(TARGETS ${qel_libraries} ${qel_interfaces} EXPORT qelLibTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/qelLib)
install(FILES ${PROJECT_SOURCE_DIR}/base/types/qelTypes.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/qelLib)

foreach(lib IN LISTS qel_libraries)
  get_property(internal TARGET ${lib} PROPERTY QEL_INTERNAL)
  if(internal)
    continue()
  endif()
  get_property(headers TARGET ${lib} PROPERTY QEL_PUBLIC_HEADERS)
  if(headers)
    install(FILES ${headers} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/qelLib)
  endif()
  # pkg-config: the library with what it needs at link time. Written when installing, with the
  # absolute prefix of that install, so the run path it gives works from any folder.
  get_property(deps TARGET ${lib} PROPERTY QEL_PKG_REQUIRES)
  set(staged ${CMAKE_CURRENT_BINARY_DIR}/pkgconfig/${lib}.pc)
  install(CODE "
    set(QEL_PC_NAME [[${lib}]])
    set(QEL_PC_REQUIRES [[${deps}]])
    set(PROJECT_VERSION [[${PROJECT_VERSION}]])
    set(CMAKE_INSTALL_LIBDIR [[${CMAKE_INSTALL_LIBDIR}]])
    set(CMAKE_INSTALL_INCLUDEDIR [[${CMAKE_INSTALL_INCLUDEDIR}]])
    get_filename_component(QEL_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\" ABSOLUTE)
    configure_file([[${PROJECT_SOURCE_DIR}/cmake/qelLibrary.pc.in]] [[${staged}]] @ONLY)
    file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig\" TYPE FILE FILES [[${staged}]])")
endforeach()

install(EXPORT qelLibTargets NAMESPACE qel:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/qelLib)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/qelLibConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/qelLibConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/qelLib)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/qelLibConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/qelLibConfig.cmake ${CMAKE_CURRENT_BINARY_DIR}/qelLibConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/qelLib)
