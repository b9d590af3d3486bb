# SDL 1.2 and SDL_ttf 2.0, found through pkg-config (which also serves a
# cross build: point PKG_CONFIG_LIBDIR and PKG_CONFIG_SYSROOT_DIR into the
# sysroot), wrapped in the one target touchtest::sdl.
find_package(PkgConfig REQUIRED)
pkg_check_modules(TOUCHTEST_SDL REQUIRED IMPORTED_TARGET sdl SDL_ttf)
if(NOT TARGET touchtest::sdl)
  add_library(touchtest::sdl INTERFACE IMPORTED)
  target_link_libraries(touchtest::sdl INTERFACE PkgConfig::TOUCHTEST_SDL)
endif()

# Liberation Sans Regular (Debian's fonts-liberation or fonts-liberation2).
find_file(TOUCHTEST_FONT LiberationSans-Regular.ttf
  PATHS /usr/share/fonts/truetype/liberation
        /usr/share/fonts/truetype/liberation2
        /usr/share/fonts/liberation
  NO_CMAKE_FIND_ROOT_PATH
  DOC "TrueType font installed as arial.ttf beside the utility")
if(NOT TOUCHTEST_FONT)
  message(FATAL_ERROR
    "Liberation Sans Regular not found: install it with "
    "'sudo apt-get install fonts-liberation', or set -DTOUCHTEST_FONT=/path/to/font.ttf")
endif()

# nlohmann-json (Debian's nlohmann-json3-dev, header-only): the JSON that
# touchpanel stats and touchtargets write, and that the tests read back.
# A cross build takes it from the sysroot (scripts/make-armel-sysroot puts it
# there): the host's copy lies among the host's own headers.
find_package(nlohmann_json 3 QUIET)
if(NOT nlohmann_json_FOUND)
  if(CMAKE_CROSSCOMPILING)
    message(FATAL_ERROR
      "nlohmann-json not found in the sysroot ${CMAKE_SYSROOT}: remake it with "
      "'scripts/make-armel-sysroot', or set -Dnlohmann_json_DIR to the folder of "
      "its nlohmann_jsonConfig.cmake")
  endif()
  message(FATAL_ERROR
    "nlohmann-json not found: install it with 'sudo apt-get install nlohmann-json3-dev' "
    "(scripts/install-deps build), or set -Dnlohmann_json_DIR to the folder of its "
    "nlohmann_jsonConfig.cmake")
endif()
