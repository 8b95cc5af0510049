# Debian packages (cpack -G DEB in a build configured with CMAKE_INSTALL_PREFIX=/usr; scripts/package.sh
# builds and checks them), one per install component, named as Debian names its own:
#   lib<library><soversion>  one per shared library (libqelbase2 ... and the internal libqelplatform2
#                            and libqelconsole2): the library and its soname link
#   qelansiprinter           the program, its manual page and its sample
#   libqellib-dev            headers, link names, CMake package and pkg-config files
#   qellib-doc               the HTML API reference, when QEL_DOCS_DIR names one (cmake/qelDocs.cmake)
#   <package>-dbgsym         the debug information of each package with binaries, which are stripped
# Dependencies on other packages come from dpkg-shlibdeps; those between these packages, exact
# versions since the internal libraries keep no stable interface, from cmake/qelDebFinish.sh, which
# CPack runs on the built packages. Each package holds a copyright file and changelog.Debian.gz, and
# a lintian override file where a tag is kept on purpose.
set(QEL_MAINTAINER "qelLib developers <qellib-devel@example.org>" CACHE STRING
    "Maintainer of the Debian packages and their changelog, as \"Name <address>\"")
if(NOT QEL_MAINTAINER MATCHES "^[^<>]+ <[^<>@ ]+@[^<>@ ]+\\.[^<>@ ]+>$")
  message(FATAL_ERROR "QEL_MAINTAINER is \"${QEL_MAINTAINER}\", not \"Name <address>\"")
endif()
set(QEL_DEB_REVISION 1)
set(QEL_DEB_VERSION ${PROJECT_VERSION}-${QEL_DEB_REVISION})
set(qel_deb_source ${PROJECT_SOURCE_DIR}/cmake/debian)
set(qel_deb_build ${CMAKE_CURRENT_BINARY_DIR}/debian)

# Synopses of the library packages; a library without one stops the configuration.
set(qel_deb_about_qelBase "base: strings, lists, files, events, tasks, logging")
set(qel_deb_about_qelHash "hash functions: CRC-32, MD5, SHA-1")
set(qel_deb_about_qelConfig "configuration items as text and XML")
set(qel_deb_about_qelProcess "processes, their modules and command lines")
set(qel_deb_about_qelNet "sockets, servers, clients and web utilities")
set(qel_deb_about_qelImage "colours, bitmaps, PNG and JPEG images")
set(qel_deb_about_qelToolsBase "model base of the tools family")
set(qel_deb_about_qelMath "byte matrix and point rotation for the image library")
set(qel_deb_about_qelPlatform "internal platform layer")
set(qel_deb_about_qelConsole "internal console library of qelAnsiPrinter")
set(qel_deb_intro "qelLib is a general-purpose C++ class library: applications link its shared
libraries and use the exported classes directly.")

# The changelog's one entry carries the build's time, or SOURCE_DATE_EPOCH's (string(TIMESTAMP)
# reads it), as Debian's reproducible builds set it.
string(TIMESTAMP QEL_DEB_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${qel_deb_source}/changelog.in ${qel_deb_build}/changelog @ONLY)
qel_gzip(${qel_deb_build}/changelog ${qel_deb_build}/changelog.Debian.gz)
configure_file(${qel_deb_source}/copyright.in ${qel_deb_build}/copyright @ONLY)

set(CPACK_PACKAGE_NAME qellib)
set(CPACK_PACKAGE_VENDOR "qelLib")
set(CPACK_PACKAGE_CONTACT "${QEL_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${QEL_DEB_REVISION})
set(CPACK_DEBIAN_PACKAGE_SOURCE qellib)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# Shlibs files (so that programs built against the libraries depend on their packages), the
# dependencies between the packages and more: cmake/qelDebFinish.sh.
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/qelDebFinish.cmake)

# qel_deb_package(COMPONENT NAME SECTION SYNOPSIS DESCRIPTION): one package and its documentation.
function(qel_deb_package component name section synopsis description)
  string(TOUPPER ${component} upper)
  set(CPACK_DEBIAN_${upper}_PACKAGE_NAME ${name} PARENT_SCOPE)
  set(CPACK_DEBIAN_${upper}_PACKAGE_SECTION ${section} PARENT_SCOPE)
  set(CPACK_DEBIAN_${upper}_DESCRIPTION "${synopsis}\n${description}" PARENT_SCOPE)
  # Only packages need these: a component's own install (CPack's) installs them, `make install` not.
  install(FILES ${qel_deb_build}/copyright ${qel_deb_build}/changelog.Debian.gz
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${name} COMPONENT ${component} EXCLUDE_FROM_ALL)
  # Lintian overrides: those of every package, then the package's own.
  set(overrides)
  foreach(part all ${name})
    if(EXISTS ${qel_deb_source}/${part}.lintian-overrides)
      file(READ ${qel_deb_source}/${part}.lintian-overrides text)
      string(APPEND overrides "${text}")
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${qel_deb_source}/${part}.lintian-overrides)
    endif()
  endforeach()
  file(CONFIGURE OUTPUT ${qel_deb_build}/overrides/${name} CONTENT "${overrides}" @ONLY)
  install(FILES ${qel_deb_build}/overrides/${name} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
          COMPONENT ${component} EXCLUDE_FROM_ALL)
endfunction()

set(qel_deb_components)
set(qel_deb_library_dirs)
foreach(lib IN LISTS qel_libraries)
  if(NOT DEFINED qel_deb_about_${lib})
    message(FATAL_ERROR "cmake/qelDebian.cmake: no package synopsis for the library ${lib}")
  endif()
  string(TOLOWER "lib${lib}${PROJECT_VERSION_MAJOR}" package)
  string(TOUPPER ${lib} upper)
  qel_deb_package(${lib} ${package} libs "qelLib C++ class library - ${qel_deb_about_${lib}}"
    "${qel_deb_intro}\n\nThis package holds lib${lib}.so.${PROJECT_VERSION_MAJOR}.")
  set(CPACK_DEBIAN_${upper}_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_${upper}_DEBUGINFO_PACKAGE ON)
  # ldconfig through dpkg's trigger, as Debian's library packages do.
  set(CPACK_DEBIAN_${upper}_PACKAGE_CONTROL_EXTRA ${qel_deb_source}/triggers)
  list(APPEND qel_deb_components ${lib})
  get_property(dir TARGET ${lib} PROPERTY BINARY_DIR)
  list(APPEND qel_deb_library_dirs ${dir})
endforeach()
# dpkg-shlibdeps must find the libraries of the sibling packages; qelDebFinish.sh adds the dependencies.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${qel_deb_library_dirs})

qel_deb_package(qelAnsiPrinter qelansiprinter utils "print ANSI files to the terminal, with qelLib"
  "${qel_deb_intro}\n\nThis package holds its program qelAnsiPrinter, which prints a file of CP437
text with colour and cursor sequences to the terminal, and a sample file.")
set(CPACK_DEBIAN_QELANSIPRINTER_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_QELANSIPRINTER_DEBUGINFO_PACKAGE ON)
list(APPEND qel_deb_components qelAnsiPrinter)

qel_deb_package(dev libqellib-dev libdevel "qelLib C++ class library - development files"
  "${qel_deb_intro}\n\nThis package holds the headers (under /usr/include/qelLib, included as
<qelLib/X.h> or <X.h>), the link names, the CMake package qelLib with one
component per library, and a pkg-config file per library.")
# The link names point into the library packages; the CMake package looks for no other package and
# the headers include none.
set(qel_deb_dev_depends)
foreach(lib IN LISTS qel_public)
  string(TOLOWER "lib${lib}${PROJECT_VERSION_MAJOR}" package)
  list(APPEND qel_deb_dev_depends "${package} (= ${QEL_DEB_VERSION})")
endforeach()
list(JOIN qel_deb_dev_depends ", " CPACK_DEBIAN_DEV_PACKAGE_DEPENDS)
list(APPEND qel_deb_components dev)

# The component of cmake/qelDocs.cmake, which installs nothing without a reference.
if(QEL_DOCS_DIR)
  qel_deb_package(doc qellib-doc doc "qelLib C++ class library - API reference"
    "${qel_deb_intro}\n\nThis package holds the HTML reference of the public headers, under
/usr/share/doc/qellib/html.")
  set(CPACK_DEBIAN_DOC_PACKAGE_ARCHITECTURE all)
  list(APPEND qel_deb_components doc)
endif()
set(CPACK_COMPONENTS_ALL ${qel_deb_components})

include(CPack)
