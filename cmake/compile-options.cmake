# How all of this project's code is compiled, set once for every target:
# warnings on and fatal, and C++17 for the tools and the tests. The
# utility's own sources are the one exception: they stay C++11 (see the
# root CMakeLists.txt). The benchmark's project includes this file too.
add_compile_options(-Wall -Wextra -Werror)
set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
