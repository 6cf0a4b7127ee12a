# Read by cpack for each generator it runs (CPACK_PROJECT_CONFIG_FILE), on
# Linux and Windows alike: the time packed into everything is the last
# commit's, also for the tools cpack runs (strip writes it into a Windows
# program's header).
set(ENV{SOURCE_DATE_EPOCH} "${CPACK_POCHERKON_SOURCE_DATE_EPOCH}")
