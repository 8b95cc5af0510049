# The API reference (included by cmake/qelPackage.cmake once QEL_PUBLIC_HEADER_FILES is known).
#   qelPublicHeaders.txt  in the build tree: the installed public headers, one absolute path a line;
#                         scripts/docs.sh builds the reference from exactly these
#   QEL_DOCS_DIR          a generated HTML folder (scripts/docs.sh writes build/docs/html); when set,
#                         it is installed into share/doc/qellib/html as the component "doc"
set(QEL_DOCS_DIR "" CACHE PATH "Generated HTML reference to install as component doc (empty: none)")

file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/qelPublicHeaders.txt
     CONTENT "$<JOIN:${QEL_PUBLIC_HEADER_FILES},\n>\n")

if(QEL_DOCS_DIR)
  # Checked here rather than at install time, where a missing folder would fail half-way.
  if(NOT EXISTS "${QEL_DOCS_DIR}/index.html")
    message(FATAL_ERROR "QEL_DOCS_DIR=${QEL_DOCS_DIR} holds no index.html (scripts/docs.sh generates one)")
  endif()
  install(DIRECTORY "${QEL_DOCS_DIR}/" DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/qellib/html COMPONENT doc)
endif()
