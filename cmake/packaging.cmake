# The archive for the device: `cpack` in the build folder (build-arm for the
# device) makes touchtest-VERSION-linux-PROCESSOR.tar.gz holding one folder,
# touchtest/, with the utility, its start script, arial.ttf (Liberation Sans
# Regular) with the font's licence, the panel tool touchpanel (record, watch,
# dump, stats), the guided touch test touchtargets with its start script, a
# short text on starting them and the manual pages.

# The font's licence: Debian's copyright file of the package the font came
# from (fonts-liberation: GPL 2 with the font exception, which names the GPL's
# own text too; fonts-liberation2: the SIL Open Font License).
if(NOT TOUCHTEST_FONT_LICENSE)
  get_filename_component(touchtest_font_dir "${TOUCHTEST_FONT}" DIRECTORY)
  get_filename_component(touchtest_font_dir "${touchtest_font_dir}" NAME)
  find_file(TOUCHTEST_FONT_LICENSE copyright
    PATHS /usr/share/doc/fonts-${touchtest_font_dir}
    NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH
    DOC "Licence text of the font shipped as arial.ttf")
endif()
if(NOT TOUCHTEST_FONT_LICENSE)
  message(WARNING
    "No licence file found for the font ${TOUCHTEST_FONT}, so the device archive "
    "cannot be made; set -DTOUCHTEST_FONT_LICENSE=/path/to/its/licence.")
  return()
endif()

set(touchtest_extra_licences "")
set(TOUCHTEST_EXTRA_LICENCE_NOTE "")
file(READ "${TOUCHTEST_FONT_LICENSE}" touchtest_licence_text)
if(touchtest_licence_text MATCHES "/usr/share/common-licenses/GPL-2"
   AND EXISTS /usr/share/common-licenses/GPL-2)
  list(APPEND touchtest_extra_licences /usr/share/common-licenses/GPL-2)
  set(TOUCHTEST_EXTRA_LICENCE_NOTE ",\n                           which refers to GPL-2")
endif()

set(TOUCHTEST_VERSION ${PROJECT_VERSION})
set(TOUCHTEST_PACKAGE_SYSTEM "Linux on ${CMAKE_SYSTEM_PROCESSOR}")
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/packaging/README.txt.in
               ${CMAKE_BINARY_DIR}/packaging/README.txt @ONLY)

install(TARGETS touchtest touchpanel touchtargets RUNTIME DESTINATION touchtest)
install(PROGRAMS ${CMAKE_CURRENT_SOURCE_DIR}/packaging/run-touchtest.sh
                 ${CMAKE_CURRENT_SOURCE_DIR}/packaging/run-touchtargets.sh DESTINATION touchtest)
install(FILES ${CMAKE_BINARY_DIR}/arial.ttf ${CMAKE_BINARY_DIR}/packaging/README.txt
        DESTINATION touchtest)
install(FILES ${TOUCHTEST_FONT_LICENSE} DESTINATION touchtest RENAME arial.ttf-LICENSE.txt)
# The manual pages (man -l man/touchtest.1); touchpanel's is made from its help.
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/man/touchtest.1 ${CMAKE_CURRENT_SOURCE_DIR}/man/touchpanel.1
        DESTINATION touchtest/man)
if(touchtest_extra_licences)
  install(FILES ${touchtest_extra_licences} DESTINATION touchtest)
endif()

set(CPACK_GENERATOR TGZ)
set(CPACK_PACKAGE_NAME touchtest)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME "touchtest-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR}")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
# Without its debugging information the binary is a fraction of the size.
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_GENERATOR "")
include(CPack)
