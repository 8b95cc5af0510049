# Install-time half of the pkg-config files (the rule is in cmake/qelPackage.cmake): fills in the
# prefix and the run path for the prefix being installed into, then installs them.
# In: QEL_PC_TEMPLATES (the configured files), QEL_PC_DESTINATION (their folder, relative to the
# prefix), QEL_PC_STAGE (a folder of the build tree for the filled-in copies).
string(REGEX REPLACE "(.)/+$" "\\1" qel_pc_install_prefix "${CMAKE_INSTALL_PREFIX}")
if(qel_pc_install_prefix STREQUAL "/usr" OR qel_pc_install_prefix STREQUAL "/usr/local")
  set(QEL_PC_PREFIX "${qel_pc_install_prefix}")
  set(QEL_PC_RUN_PATH "")
else()
  file(RELATIVE_PATH qel_pc_up "/prefix/${QEL_PC_DESTINATION}" "/prefix")
  string(REGEX REPLACE "/$" "" qel_pc_up "${qel_pc_up}")
  set(QEL_PC_PREFIX "\${pcfiledir}/${qel_pc_up}")
  set(QEL_PC_RUN_PATH " -Wl,-rpath,\${libdir}")
endif()

set(qel_pc_files)
foreach(template IN LISTS QEL_PC_TEMPLATES)
  get_filename_component(name "${template}" NAME_WLE)
  configure_file("${template}" "${QEL_PC_STAGE}/${name}" @ONLY)
  list(APPEND qel_pc_files "${QEL_PC_STAGE}/${name}")
endforeach()
# file(INSTALL) as install(FILES) would: DESTDIR, the install manifest and the messages.
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${QEL_PC_DESTINATION}" TYPE FILE FILES ${qel_pc_files})
