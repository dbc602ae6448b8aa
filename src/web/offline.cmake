# Included by site.cmake once every file is in place, the page written: the service worker learns
# the build's files with their digests, which it keeps nothing without, and a version digested
# from all of them (a new build changes the worker's bytes, so browsers fetch it again). The page's
# list of digests leaves the worker out.
file(GLOB_RECURSE offline_files RELATIVE "${SITE}" "${SITE}/*")
list(REMOVE_ITEM offline_files "sw.js")
list(SORT offline_files)
set(offline_digests "")
file(SHA256 "${SITE}/index.html" page_digest)
set(offline_list "\"./\": \"${page_digest}\"")
foreach(f IN LISTS offline_files)
  file(SHA256 "${SITE}/${f}" digest)
  string(APPEND offline_digests "${f} ${digest}\n")
  string(APPEND offline_list ",\n    \"${f}\": \"${digest}\"")
endforeach()
string(SHA256 offline_version "${offline_digests}")
string(SUBSTRING "${offline_version}" 0 16 offline_version)
file(READ "${SITE}/sw.js" worker)
string(REPLACE "const kVersion = \"unbuilt\";" "const kVersion = \"${offline_version}\";" worker "${worker}")
string(REPLACE "const kFiles = {};" "const kFiles = {\n    ${offline_list},\n};" worker "${worker}")
if(NOT worker MATCHES "${offline_version}")
  message(FATAL_ERROR "offline.cmake: sw.js has no version line to fill")
endif()
file(WRITE "${SITE}/sw.js" "${worker}")
