# Run by cpack once the files to pack lie in the staging folder
# (CPACK_PRE_BUILD_SCRIPTS): every file and folder there, and the other
# files a package takes in (CPACK_POCHERKON_DATED_FILES), get the time of the
# last commit, which the archives, the Debian package and the installer
# record.
if(NOT CPACK_POCHERKON_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
    message(FATAL_ERROR "CPACK_POCHERKON_SOURCE_DATE_EPOCH not set")
endif()
execute_process(
    COMMAND find "${CPACK_TEMPORARY_DIRECTORY}" ${CPACK_POCHERKON_DATED_FILES}
            -exec touch -h -d "@${CPACK_POCHERKON_SOURCE_DATE_EPOCH}" {} +
    RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "could not set the time of the files in ${CPACK_TEMPORARY_DIRECTORY}")
endif()
