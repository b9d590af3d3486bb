# The desk install: `cmake --install build` (with --prefix, or DESTDIR) puts
# the programs on PATH, touchpanel's desktop module where the installed
# touchpanel looks for it (LIBDIR/touchpanel, see tools/CMakeLists.txt), the
# stand-in sandbox with its joystick stub and two launchers (touchtest-run,
# touchtest-demo), the manual pages where man finds them, and the utility's
# font; `cpack -G DEB` in the build folder makes the same a Debian package
# with its dependencies named (docs/install.md). The device has its own
# archive (cmake/packaging.cmake), made by a cross build; the two are never
# mixed.
include(GNUInstallDirs)

install(TARGETS touchtest touchpanel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET touchpanel_desktop)
  install(TARGETS touchpanel_desktop LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/touchpanel)
endif()
if(TARGET touchtargets)
  install(TARGETS touchtargets RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# The launchers find DATADIR/touchtest from their own folder, so that an
# installed tree works wherever it is put.
file(RELATIVE_PATH TOUCHTEST_DATA_FROM_BIN ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_FULL_DATADIR}/touchtest)
foreach(launcher touchtest-run touchtest-demo)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/${launcher}.in
                 ${CMAKE_BINARY_DIR}/packaging/${launcher} @ONLY)
  install(PROGRAMS ${CMAKE_BINARY_DIR}/packaging/${launcher} DESTINATION ${CMAKE_INSTALL_BINDIR})
endforeach()
# The sandbox looks for its stub in lib/touchtest/ beside its bin/.
install(PROGRAMS ${PROJECT_SOURCE_DIR}/tools/touchtest-sandbox DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS touchtest_joystick_stub LIBRARY DESTINATION lib/touchtest)
install(FILES ${PROJECT_SOURCE_DIR}/data/demo.txt DESTINATION ${CMAKE_INSTALL_DATADIR}/touchtest)

# The manual pages and the changelog compressed, as Debian keeps them (man
# reads them so), made reproducibly (gzip -n: no name, no time).
find_program(TOUCHTEST_GZIP gzip REQUIRED)
set(touchtest_compressed "")
foreach(page touchtest.1 touchpanel.1 touchtargets.1 touchtest-desk.1)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/man/${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND ${TOUCHTEST_GZIP} -9nc ${PROJECT_SOURCE_DIR}/man/${page} > ${CMAKE_BINARY_DIR}/man/${page}.gz
    DEPENDS ${PROJECT_SOURCE_DIR}/man/${page})
  list(APPEND touchtest_compressed ${CMAKE_BINARY_DIR}/man/${page}.gz)
  install(FILES ${CMAKE_BINARY_DIR}/man/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
# touchtest-desk.1 is the page of the three helpers, each by its own name.
install(CODE "
  set(touchtest_man1 \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_MANDIR}/man1\")
  foreach(helper touchtest-run touchtest-demo touchtest-sandbox)
    file(REMOVE \"\${touchtest_man1}/\${helper}.1.gz\")
    file(CREATE_LINK touchtest-desk.1.gz \"\${touchtest_man1}/\${helper}.1.gz\" SYMBOLIC)
  endforeach()
")
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  COMMAND ${TOUCHTEST_GZIP} -9nc ${CMAKE_BINARY_DIR}/packaging/changelog > ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog)
add_custom_target(touchtest_desk_files ALL DEPENDS ${touchtest_compressed}
  ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The utility opens ./arial.ttf: touchtest-run starts it in DATADIR/touchtest,
# where arial.ttf is a link to the font the build found (fonts-liberation's,
# on which the package depends), not a copy of it. Relative where the font
# is under the same prefix (the package's /usr), so that the link holds in
# any root the package is unpacked in.
install(CODE "
  set(touchtest_font_dir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/touchtest\")
  set(touchtest_font_target \"${TOUCHTEST_FONT}\")
  if(touchtest_font_target MATCHES \"^\${CMAKE_INSTALL_PREFIX}/\")
    file(RELATIVE_PATH touchtest_font_target
      \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/touchtest\" \"\${touchtest_font_target}\")
  endif()
  file(MAKE_DIRECTORY \"\${touchtest_font_dir}\")
  file(REMOVE \"\${touchtest_font_dir}/arial.ttf\")
  file(CREATE_LINK \"\${touchtest_font_target}\" \"\${touchtest_font_dir}/arial.ttf\" SYMBOLIC)
  message(STATUS \"Installing: \${touchtest_font_dir}/arial.ttf -> \${touchtest_font_target}\")
")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME touchtest)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "touchtest developers <touchtest@localhost.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "touchscreen test utility for a 320x240 handheld")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "touchscreen test utility for a 320x240 handheld, and its tools
 touchtest shows where a touch panel is pressed, as the handheld's own test
 utility does; touchpanel records and judges a panel's readings, and
 touchtargets is the guided test with crosses to touch. On a desk, the
 stand-in sandbox (touchtest-sandbox) and touchtest-demo run the utility
 against a panel window.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Stripped, as Debian ships binaries; the debugging information stays in the
# build tree's own binaries.
set(CPACK_STRIP_FILES ON)
# What the programs and the module load (libyaml: touchpanel import), and the font touchpanel's window
# and plot draw with (the build's TOUCHPANEL_FONT), by Debian 12's names.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "libc6, libstdc++6, libgcc-s1, libsdl1.2debian, libsdl-ttf2.0-0, libx11-6, libpng16-16, libyaml-0-2, fonts-liberation")
# The sandbox and the demo: bubblewrap and a display.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "man-db, bubblewrap, xvfb, xdotool")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_SOURCE_GENERATOR "")
include(CPack)
