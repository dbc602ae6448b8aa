# site.cmake's very last step: served by another user (a web server, an unzipped copy), every file
# of the site must be readable by all, and giflib writes its pictures 0600 (copying keeps a mode).
file(GLOB_RECURSE mode_files "${SITE}/*")
file(CHMOD ${mode_files} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
file(GLOB_RECURSE mode_entries LIST_DIRECTORIES true "${SITE}/*")
foreach(entry IN LISTS mode_entries ITEMS "${SITE}")
  if(IS_DIRECTORY "${entry}")
    file(CHMOD "${entry}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  endif()
endforeach()
