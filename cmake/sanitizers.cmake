# The sanitizer build: AddressSanitizer (with LeakSanitizer) and
# UndefinedBehaviorSanitizer (with float-cast-overflow) on everything built
# here, the utility, its stand-ins and the tests, stopping at the first error.
#
#   cmake -S . -B build-sanitize -DTOUCHTEST_SANITIZE=ON
#
# Included before the targets, so that the flags reach all of them.
#
# The fuzz build is the sanitizer build made with clang, with libFuzzer's
# coverage on everything, so that the fuzz targets (fuzz/) run on the
# product's own libraries as they are built for it:
#
#   CXX=clang++ CC=clang cmake -S . -B build-fuzz -DTOUCHTEST_FUZZ=ON
option(TOUCHTEST_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(TOUCHTEST_FUZZ "Build the fuzz targets (clang's libFuzzer), everything with the sanitizers"
  OFF)

if(TOUCHTEST_FUZZ AND NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR
    "The fuzz targets need clang's libFuzzer: configure with CXX=clang++ CC=clang "
    "(scripts/install-deps faults: clang and libclang-rt-14-dev)")
endif()

if(TOUCHTEST_SANITIZE OR TOUCHTEST_FUZZ)
  # float-cast-overflow (a double too large for the integer it is cast to,
  # such as a due time scaled by a tiny --speed) is not part of GCC's
  # "undefined": it is named on its own.
  set(TOUCHTEST_SANITIZER_FLAGS
    -fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all
    -fno-omit-frame-pointer)
  add_compile_options(${TOUCHTEST_SANITIZER_FLAGS})
  add_link_options(${TOUCHTEST_SANITIZER_FLAGS})
  if(TOUCHTEST_FUZZ)
    # The coverage that guides the fuzzer, in every library; the fuzz
    # targets alone link libFuzzer's main (fuzz/CMakeLists.txt).
    add_compile_options(-fsanitize=fuzzer-no-link)
  endif()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC's flow analysis sees through ASan's instrumentation badly and warns
    # of "maybe uninitialized" members deep inside libstdc++ (std::regex,
    # std::function) that are set; with -Werror that would stop the build.
    # The normal build keeps the warning.
    add_compile_options(-Wno-maybe-uninitialized)
  endif()
endif()

if(TOUCHTEST_SANITIZE)
  # The runtime's defaults, built into every program so that a plain ctest
  # run (or the utility started by hand) uses them without any environment:
  # halt on the first error, check for leaks at exit with the suppressions of
  # tests/sanitizers, and allow preload libraries (the joystick stub, the
  # fault interposers) ahead of the runtime. The fuzz build keeps
  # libFuzzer's: the full unwinding at every allocation that libX11's leak
  # needs here (fast_unwind_on_malloc=0) made the plain reader's target
  # 12 times slower (1,200 inputs a second, not 15,000).
  set(TOUCHTEST_LSAN_SUPPRESSIONS ${CMAKE_CURRENT_LIST_DIR}/../tests/sanitizers/lsan.supp)
  get_filename_component(TOUCHTEST_LSAN_SUPPRESSIONS ${TOUCHTEST_LSAN_SUPPRESSIONS} ABSOLUTE)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/../tests/sanitizers/default_options.c.in
    ${CMAKE_BINARY_DIR}/sanitizer_default_options.c @ONLY)
  add_library(touchtest_sanitizer_options OBJECT ${CMAKE_BINARY_DIR}/sanitizer_default_options.c)
  # Not instrumented itself: it also goes into the preload libraries that
  # are built without the sanitizers and loaded into programs without them.
  target_compile_options(touchtest_sanitizer_options PRIVATE -fno-sanitize=all)
  link_libraries(touchtest_sanitizer_options)
endif()
