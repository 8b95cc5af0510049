# Debian packages (cpack -G DEB in a build configured with CMAKE_INSTALL_PREFIX=/usr):
#   libqellib<major>  the install component "runtime": shared libraries, qelAnsiPrinter and its sample;
#                     its dependencies come from dpkg-shlibdeps
#   libqellib-dev     the component "dev": headers, link names, CMake package and pkg-config files;
#                     it needs the runtime package of the same version and nothing else: the CMake
#                     package looks for no other package and the headers include none
set(QEL_DEB_RUNTIME libqellib${PROJECT_VERSION_MAJOR})
set(QEL_DEB_REVISION 1)

set(CPACK_PACKAGE_NAME qellib)
set(CPACK_PACKAGE_VENDOR "qelLib")
set(CPACK_PACKAGE_CONTACT "qelLib maintainers <qellib@localhost>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_COMPONENTS_ALL runtime dev)
set(CPACK_DEB_COMPONENT_INSTALL ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${QEL_DEB_REVISION})

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${QEL_DEB_RUNTIME})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
# A shlibs file, so that programs built against these libraries get their dependency on the package.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "qelLib general-purpose C++ class library (shared libraries)
 The qelLib shared libraries (base, hash, configuration, processes, network, images, tools) with
 their internal platform layer, and the qelAnsiPrinter program with a sample file.")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME libqellib-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "${QEL_DEB_RUNTIME} (= ${PROJECT_VERSION}-${QEL_DEB_REVISION})")
set(CPACK_DEBIAN_DEV_DESCRIPTION "qelLib general-purpose C++ class library (development files)
 Headers (under /usr/include/qelLib, included as <qelLib/X.h> or <X.h>), the CMake package qelLib
 with one component per library, and pkg-config files.")

include(CPack)
