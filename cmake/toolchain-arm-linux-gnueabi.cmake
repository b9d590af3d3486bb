# Cross-building for the device: ARM Linux, EABI, soft float.
#
# With Debian's cross compiler and a sysroot made by scripts/make-armel-sysroot:
#
#   cmake -S . -B build-arm -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-arm-linux-gnueabi.cmake \
#         -DTOUCHTEST_SYSROOT=$PWD/build-arm/sysroot
#
# With a device's own SDK instead, name its compilers and its sysroot (the one
# holding the device's SDL and SDL_ttf with their pkg-config files):
#
#   -DTOUCHTEST_CROSS_PREFIX=/opt/sdk/bin/arm-none-linux-gnueabi-
#   -DTOUCHTEST_SYSROOT=/opt/sdk/arm-none-linux-gnueabi/sysroot
#
# Programs built for the target run through qemu-arm with the sysroot as its
# library root, so that `ctest` in the build folder runs the ARM tests.
# TOUCHTEST_QEMU_CPU picks the emulated core (arm926 by default: an ARMv5TE
# core, the oldest that Debian's armel libraries run on).
#
# Every setting can come from the environment too (same names), which is how
# they also reach CMake's own trial builds.

if(CMAKE_VERSION VERSION_LESS 3.21)
  message(FATAL_ERROR "The ARM cross build needs CMake 3.21 or later (this is ${CMAKE_VERSION}).")
endif()

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)

foreach(setting TOUCHTEST_CROSS_PREFIX TOUCHTEST_SYSROOT TOUCHTEST_QEMU_CPU)
  if(NOT DEFINED ${setting} AND DEFINED ENV{${setting}})
    set(${setting} "$ENV{${setting}}")
  endif()
endforeach()
set(TOUCHTEST_CROSS_PREFIX "${TOUCHTEST_CROSS_PREFIX}")
if(TOUCHTEST_CROSS_PREFIX STREQUAL "")
  set(TOUCHTEST_CROSS_PREFIX arm-linux-gnueabi-)
endif()
if(NOT DEFINED TOUCHTEST_QEMU_CPU)
  set(TOUCHTEST_QEMU_CPU arm926)
endif()
# A relative sysroot is taken from the source folder (where the documented
# commands run); qemu and the compiler need it absolute.
if(NOT TOUCHTEST_SYSROOT STREQUAL "")
  get_filename_component(TOUCHTEST_SYSROOT "${TOUCHTEST_SYSROOT}" ABSOLUTE)
endif()
set(TOUCHTEST_CROSS_PREFIX "${TOUCHTEST_CROSS_PREFIX}" CACHE STRING
    "Prefix of the cross compiler's programs, with a path when they are not on PATH")
set(TOUCHTEST_SYSROOT "${TOUCHTEST_SYSROOT}" CACHE PATH
    "Root of the target's headers and libraries (scripts/make-armel-sysroot makes one)")
set(TOUCHTEST_QEMU_CPU "${TOUCHTEST_QEMU_CPU}" CACHE STRING
    "Core that qemu-arm emulates for the tests (empty: qemu's default)")
# CMake's trial builds read this file afresh; hand them the same settings.
set(ENV{TOUCHTEST_CROSS_PREFIX} "${TOUCHTEST_CROSS_PREFIX}")
set(ENV{TOUCHTEST_SYSROOT} "${TOUCHTEST_SYSROOT}")
set(ENV{TOUCHTEST_QEMU_CPU} "${TOUCHTEST_QEMU_CPU}")

if(TOUCHTEST_SYSROOT STREQUAL "" OR NOT IS_DIRECTORY "${TOUCHTEST_SYSROOT}/usr")
  message(FATAL_ERROR
    "No sysroot for the ARM build at '${TOUCHTEST_SYSROOT}'. Make one with "
    "'scripts/make-armel-sysroot build-arm/sysroot' and pass "
    "-DTOUCHTEST_SYSROOT=/absolute/path/to/build-arm/sysroot, or name a device "
    "SDK's sysroot there.")
endif()

find_program(TOUCHTEST_CROSS_CC NAMES ${TOUCHTEST_CROSS_PREFIX}gcc NO_CACHE)
find_program(TOUCHTEST_CROSS_CXX NAMES ${TOUCHTEST_CROSS_PREFIX}g++ NO_CACHE)
if(NOT TOUCHTEST_CROSS_CC OR NOT TOUCHTEST_CROSS_CXX)
  message(FATAL_ERROR
    "Cross compiler ${TOUCHTEST_CROSS_PREFIX}gcc / ${TOUCHTEST_CROSS_PREFIX}g++ not found. "
    "Install Debian's with 'scripts/install-deps arm', or set "
    "-DTOUCHTEST_CROSS_PREFIX to your SDK's (for example /opt/sdk/bin/arm-linux-).")
endif()
set(CMAKE_C_COMPILER "${TOUCHTEST_CROSS_CC}")
set(CMAKE_CXX_COMPILER "${TOUCHTEST_CROSS_CXX}")

# GCC notes on ARM that passing some structures changed in GCC 7.1; all the
# code here is built with one compiler, so the note tells nothing.
set(CMAKE_C_FLAGS_INIT -Wno-psabi)
set(CMAKE_CXX_FLAGS_INIT -Wno-psabi)

set(CMAKE_SYSROOT "${TOUCHTEST_SYSROOT}")
set(CMAKE_FIND_ROOT_PATH "${TOUCHTEST_SYSROOT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# SDL and SDL_ttf come from pkg-config: read the target's .pc files only, and
# prefix the paths in them with the sysroot.
string(REGEX REPLACE "-$" "" touchtest_triplet "${TOUCHTEST_CROSS_PREFIX}")
get_filename_component(touchtest_triplet "${touchtest_triplet}" NAME)
set(ENV{PKG_CONFIG_LIBDIR}
    "${TOUCHTEST_SYSROOT}/usr/lib/${touchtest_triplet}/pkgconfig:${TOUCHTEST_SYSROOT}/usr/lib/arm-linux-gnueabi/pkgconfig:${TOUCHTEST_SYSROOT}/usr/lib/pkgconfig:${TOUCHTEST_SYSROOT}/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${TOUCHTEST_SYSROOT}")
unset(ENV{PKG_CONFIG_PATH})

# Running target programs: the utility, its tests and the joystick stub's
# users, through the emulator.
find_program(TOUCHTEST_QEMU qemu-arm DOC "User-mode emulator that runs the ARM programs")
if(TOUCHTEST_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${TOUCHTEST_QEMU};-L;${TOUCHTEST_SYSROOT}")
  if(NOT TOUCHTEST_QEMU_CPU STREQUAL "")
    list(APPEND CMAKE_CROSSCOMPILING_EMULATOR -cpu ${TOUCHTEST_QEMU_CPU})
  endif()
else()
  message(WARNING
    "qemu-arm not found: the ARM build cannot run its tests here "
    "(install it with 'scripts/install-deps arm').")
endif()
