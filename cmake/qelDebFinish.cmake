# CPack's post-build step for the Debian packages (CPACK_POST_BUILD_SCRIPTS): qelDebFinish.sh beside
# this file on every package CPack has just built.
execute_process(COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/qelDebFinish.sh ${CPACK_PACKAGE_FILES} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "qelDebFinish.sh failed on ${CPACK_PACKAGE_FILES}")
endif()
