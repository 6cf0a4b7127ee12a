# One commit builds to the same bytes in any folder at any time: the time
# written into anything built or packed is the last commit's, and no path of
# the source or build folder reaches an object file.

# SOURCE_DATE_EPOCH from the environment wins (a distribution's build);
# otherwise the last commit's time; in a source archive without git, the
# time of the top CMakeLists.txt, which the archive keeps.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(POCHERKON_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
else()
    find_package(Git QUIET)
    if(GIT_FOUND)
        execute_process(COMMAND "${GIT_EXECUTABLE}" log -1 --format=%ct
            WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
            OUTPUT_VARIABLE POCHERKON_SOURCE_DATE_EPOCH
            OUTPUT_STRIP_TRAILING_WHITESPACE
            RESULT_VARIABLE git_failed
            ERROR_QUIET)
    endif()
    if(NOT GIT_FOUND OR git_failed OR NOT POCHERKON_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
        file(TIMESTAMP "${PROJECT_SOURCE_DIR}/CMakeLists.txt" POCHERKON_SOURCE_DATE_EPOCH "%s" UTC)
    endif()
endif()
# Configured again after each commit or checkout (both write HEAD's log),
# so that packages carry the new time.
if(GIT_FOUND AND NOT git_failed)
    execute_process(COMMAND "${GIT_EXECUTABLE}" rev-parse --path-format=absolute --git-path logs/HEAD
        WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
        OUTPUT_VARIABLE head_log OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(head_log AND EXISTS "${head_log}")
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${head_log}")
    endif()
endif()
message(STATUS "Time stamp of what is built and packed: ${POCHERKON_SOURCE_DATE_EPOCH} (SOURCE_DATE_EPOCH)")

if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    # Debug information, __FILE__ and assertion texts name files relative to
    # the folders. The build folder comes last: it may lie inside the source
    # folder, and the last matching map wins.
    add_compile_options(
        "-ffile-prefix-map=${PROJECT_SOURCE_DIR}=." "-ffile-prefix-map=${PROJECT_BINARY_DIR}=.")
endif()
if(MINGW)
    # The linker writes the time of linking into the PE header unless told.
    add_link_options(-Wl,--no-insert-timestamp)
endif()
