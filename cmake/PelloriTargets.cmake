# Helpers that keep each layer's CMakeLists to a few lines.

# pellori_layer(NAME DEPS...): a static library of every .cpp in the current
# folder; the src folder is the include root, so code includes "mime/Node.h".
function(pellori_layer name)
  file(GLOB _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(_sources)
    add_library(${name} STATIC ${_sources})
    set(_scope PUBLIC)
  else()
    # A layer that has no code yet still takes part in the link graph.
    add_library(${name} INTERFACE)
    set(_scope INTERFACE)
  endif()
  target_include_directories(${name} ${_scope} ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/include)
  if(ARGN)
    target_link_libraries(${name} ${_scope} ${ARGN})
  endif()
endfunction()

# pellori_test(NAME LIBS...): one GoogleTest executable of every .cpp in the
# current folder, registered with ctest (run under wine in the windows build).
function(pellori_test name)
  file(GLOB _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT _sources)
    return()
  endif()
  add_executable(${name} ${_sources})
  target_link_libraries(${name} PRIVATE ${ARGN} pellori_testsupport GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    PELLORI_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures")
  add_test(NAME ${name} COMMAND ${name})
endfunction()
