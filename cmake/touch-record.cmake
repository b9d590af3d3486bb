# The panel's record, its bytes and the utility's mapping: no SDL, so the
# panel tool uses it on the device too, and the stand-ins' kit and the
# benchmark (a project of its own) encode with it.
if(NOT TARGET touchtest_mapping)
  add_library(touchtest_mapping STATIC
    ${CMAKE_CURRENT_LIST_DIR}/../src/touch_sample.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../src/device_events.cpp)
  target_include_directories(touchtest_mapping PUBLIC ${CMAKE_CURRENT_LIST_DIR}/../src)
  set_target_properties(touchtest_mapping PROPERTIES CXX_STANDARD 11 CXX_EXTENSIONS OFF)
  target_compile_options(touchtest_mapping PRIVATE -pedantic-errors)
endif()
