# cmake -DSITE=... -DTOP=... -DEPOCH=... -DOUTPUT=... -P Archive.cmake, run in
# the folder that receives TOP: packs the site into OUTPUT (zip) under the
# folder TOP, so that one commit gives the same bytes wherever it is built.
# cpack packs files in the order the file system lists them; here they go
# in sorted order, each as read-only for all but its owner (644) whatever
# the umask, with the commit's time. A zip keeps its times in local time:
# run under TZ=UTC.
foreach(name SITE TOP EPOCH OUTPUT)
    if(NOT DEFINED ${name})
        message(FATAL_ERROR "Archive.cmake: ${name} not given")
    endif()
endforeach()

file(REMOVE_RECURSE "${TOP}")
file(COPY "${SITE}/" DESTINATION "${TOP}"
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
    DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                          WORLD_READ WORLD_EXECUTE)
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${CMAKE_CURRENT_BINARY_DIR}" "${TOP}/*")
list(SORT files)

set(ENV{SOURCE_DATE_EPOCH} "${EPOCH}")
string(TIMESTAMP when "%a, %d %b %Y %H:%M:%S GMT" UTC)
file(REMOVE "${OUTPUT}")
file(ARCHIVE_CREATE OUTPUT "${OUTPUT}" PATHS ${files} FORMAT zip MTIME "${when}")
