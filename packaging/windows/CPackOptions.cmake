# Read by cpack for each generator it runs (CPACK_PROJECT_CONFIG_FILE): the
# installer and the portable archive differ in name and contents.
if(CPACK_GENERATOR STREQUAL "NSIS")
    string(APPEND CPACK_PACKAGE_FILE_NAME "-setup")
elseif(CPACK_GENERATOR STREQUAL "ZIP")
    # The archive's own ПРОЧТИ.txt beside the program.
    set(CPACK_INSTALLED_DIRECTORIES "${CPACK_POCHERKON_PORTABLE_DIR};.")
endif()

include("${CPACK_POCHERKON_COMMON_CONFIG}")
