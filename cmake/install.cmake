# Installing like any Linux game: the program and its tunes in one folder, a launcher on
# PATH, desktop entry, AppStream data, icons (cmake/icons.cmake), man page; and the .deb built from that.
include(GNUInstallDirs)

# The command is a link: the program finds its tunes beside its real path.
file(RELATIVE_PATH KODARASHI_LINK_TARGET /${KODARASHI_INSTALL_BINDIR} /${KODARASHI_INSTALL_LIBDIR}/kodarashi)
install(CODE "
  set(bindir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${KODARASHI_INSTALL_BINDIR}\")
  file(MAKE_DIRECTORY \"\${bindir}\")
  file(CREATE_LINK ${KODARASHI_LINK_TARGET} \"\${bindir}/kodarashi\" SYMBOLIC)
")
install(FILES packaging/org.kodarashi.Kodarashi.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES packaging/org.kodarashi.Kodarashi.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

find_program(GZIP gzip REQUIRED)
set(KODARASHI_MAN ${CMAKE_BINARY_DIR}/packaging/kodarashi.6.gz)
# A native package: its one changelog is the Debian one, named changelog.gz.
set(KODARASHI_CHANGELOG ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(OUTPUT ${KODARASHI_MAN} ${KODARASHI_CHANGELOG}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
  COMMAND sh -c "${GZIP} -9n < '${PROJECT_SOURCE_DIR}/packaging/kodarashi.6' > '${KODARASHI_MAN}'"
  COMMAND sh -c "${GZIP} -9n < '${PROJECT_SOURCE_DIR}/packaging/changelog' > '${KODARASHI_CHANGELOG}'"
  DEPENDS packaging/kodarashi.6 packaging/changelog VERBATIM)
add_custom_target(kodarashi_docs ALL DEPENDS ${KODARASHI_MAN} ${KODARASHI_CHANGELOG})
install(FILES ${KODARASHI_MAN} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES packaging/copyright ${KODARASHI_CHANGELOG} DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME kodarashi)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kodarashi)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "The Kodarashi developers <dev@kodarashi.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "island adventure: find the sacred scroll before time runs out")
# The long description only: CPack puts the summary above it as the synopsis.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Your Sensei has fallen ill. Search the island for the sacred scroll and carry
it back to the village before the hundred-second countdown runs out. Walk with
the number keys or the arrow keys and ask the villagers for hints.")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The program ships stripped, its debug symbols split off into the build folder.
find_program(KODARASHI_OBJCOPY objcopy REQUIRED)
find_program(KODARASHI_READELF readelf REQUIRED)
set(CPACK_KODARASHI_OBJCOPY ${KODARASHI_OBJCOPY})
set(CPACK_KODARASHI_READELF ${KODARASHI_READELF})
set(CPACK_KODARASHI_PROGRAM ${KODARASHI_INSTALL_LIBDIR}/kodarashi)
set(CPACK_KODARASHI_DEBUG_DIR ${CMAKE_BINARY_DIR}/debug)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/split_debug.cmake)
# What the linker cannot see: the synthesizer loaded at run time (Debian names a library's
# package after its soname: libfluidsynth.so.3 is in libfluidsynth3), the toolkit's platform
# plugins, the faces and the soundfont.
string(REGEX REPLACE "^(.*)\\.so\\.([0-9]+)$" "\\1\\2" KODARASHI_FLUIDSYNTH_PACKAGE "${KODARASHI_FLUIDSYNTH_SONAME}")
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "${KODARASHI_FLUIDSYNTH_PACKAGE} (>= ${KODARASHI_FLUIDSYNTH_VERSION}), qt6-qpa-plugins, fonts-comic-neue, fonts-liberation2, fonts-liberation, timgm6mb-soundfont | fluid-soundfont-gm")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
