# The desk install: `cmake --install build` (with --prefix, or DESTDIR) puts
# the programs on PATH, touchpanel's desktop module where the installed
# touchpanel looks for it (LIBDIR/touchpanel, see tools/CMakeLists.txt), the
# manual pages where man finds them, and the utility's font; `cpack -G DEB`
# in the build folder makes the same a Debian package with its dependencies
# named. The device has its own archive (cmake/packaging.cmake), made by a
# cross build; the two are never mixed.
include(GNUInstallDirs)

install(TARGETS touchtest touchpanel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET touchpanel_desktop)
  install(TARGETS touchpanel_desktop LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/touchpanel)
endif()
# The touch targets program, once targets/ builds it.
if(TARGET touchtargets)
  install(TARGETS touchtargets RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(FILES man/touchtest.1 man/touchpanel.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The utility opens ./arial.ttf: it is started from this folder (cd
# DATADIR/touchtest && touchtest), where the font is, under that name.
install(FILES ${CMAKE_BINARY_DIR}/arial.ttf DESTINATION ${CMAKE_INSTALL_DATADIR}/touchtest)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME touchtest)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "touchtest developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "touchscreen test utility for a 320x240 handheld, and touchpanel, its panel tool")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# What the programs and the module load, and the font touchpanel's window
# and plot draw with (the build's TOUCHPANEL_FONT), by Debian 12's names.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "libc6, libstdc++6, libgcc-s1, libsdl1.2debian, libsdl-ttf2.0-0, libx11-6, libpng16-16, fonts-liberation")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "man-db, xvfb, xdotool")
set(CPACK_SOURCE_GENERATOR "")
include(CPack)
