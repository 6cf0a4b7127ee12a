# Read by cpack for each generator it runs (CPACK_PROJECT_CONFIG_FILE): the
# installer and the portable archive differ in name and contents.
if(CPACK_GENERATOR STREQUAL "NSIS")
    string(APPEND CPACK_PACKAGE_FILE_NAME "-setup")
elseif(CPACK_GENERATOR STREQUAL "ZIP")
    # The archive's own ПРОЧТИ.txt beside the program.
    set(CPACK_INSTALLED_DIRECTORIES "${CPACK_POCHERKON_PORTABLE_DIR};.")
endif()

# strip writes the current time into the exe's header unless
# SOURCE_DATE_EPOCH says otherwise; the time the exe was linked keeps the
# installer's and the archive's copies identical, from one cpack run to the
# next too.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH} AND EXISTS "${CPACK_POCHERKON_BUILT_EXE}")
    file(TIMESTAMP "${CPACK_POCHERKON_BUILT_EXE}" built "%s" UTC)
    set(ENV{SOURCE_DATE_EPOCH} "${built}")
endif()
