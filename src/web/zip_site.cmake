# `make web-dist`'s zip of the site: cmake -DSITE=<folder> -DZIP=<file> -P zip_site.cmake
# The offline worker goes last: a deploy unzipped in order, or cut off on the way, then never
# holds a new worker beside the old build's files, which it would keep under its new name.
file(GLOB entries RELATIVE "${SITE}" LIST_DIRECTORIES true "${SITE}/*")
list(SORT entries)
list(REMOVE_ITEM entries sw.js)
list(APPEND entries sw.js)
file(REMOVE "${ZIP}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar cf "${ZIP}" --format=zip ${entries}
  WORKING_DIRECTORY "${SITE}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "could not zip ${SITE} into ${ZIP}")
endif()
