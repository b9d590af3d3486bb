# How this project's code is compiled: C++17 for the tools and the tests
# (the utility's own sources stay C++11, see the root CMakeLists.txt), and
# the warnings, set on each of the project's targets. Warnings are errors
# only when TOUCHTEST_WERROR is on, as CI has it: another compiler than the
# one CI runs may warn of more, and must not fail a user's build for it. The
# benchmark's project includes this file too.
set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
# A Debug build (scripts/test-debug, and the sanitizer build) also turns on
# the C++ library's checks of its callers (an index past a vector's end,
# back() of an empty string), which an optimised build leaves out.
add_compile_definitions($<$<CONFIG:Debug>:_GLIBCXX_ASSERTIONS>)
# The loops over every record and reading (lib/'s reader, touchpanel's
# figures and plot) are built with -O3 in an optimised build
# (docs/benchmark.md): the same arithmetic, so the same outputs.
set(TOUCHTEST_FAST_LOOPS $<$<CONFIG:RelWithDebInfo,Release>:-O3>)
option(TOUCHTEST_WERROR "Make compiler warnings errors (CI turns it on)" OFF)

function(touchtest_warnings)
  foreach(target ${ARGN})
    target_compile_options(${target} PRIVATE -Wall -Wextra
      $<$<BOOL:${TOUCHTEST_WERROR}>:-Werror>)
  endforeach()
endfunction()

# The warnings on every target that the calling folder's CMakeLists.txt has
# defined so far: its last line, in the folders of tests and tools.
function(touchtest_warnings_for_folder)
  get_property(targets DIRECTORY PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      touchtest_warnings(${target})
    endif()
  endforeach()
endfunction()
