# Helpers that keep each layer's CMakeLists to a few lines.

# The .cpp files of the current folder and of each of its rooms (subfolders
# named after ROOMS), into `out`.
function(pellori_room_sources out)
  file(GLOB _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(_room ${ARGN})
    file(GLOB _room_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${_room}/*.cpp)
    list(APPEND _sources ${_room_sources})
  endforeach()
  set(${out} ${_sources} PARENT_SCOPE)
endfunction()

# pellori_layer(NAME DEPS... [ROOMS room...]): a static library of every .cpp
# in the current folder and its rooms; the src folder is the include root, so
# code includes "mime/Node.h" or "message/frame/CMimeMessage.h".
function(pellori_layer name)
  cmake_parse_arguments(PARSE_ARGV 1 _arg "" "" "ROOMS")
  pellori_room_sources(_sources ${_arg_ROOMS})
  if(_sources)
    add_library(${name} STATIC ${_sources})
    set(_scope PUBLIC)
  else()
    # A layer that has no code yet still takes part in the link graph.
    add_library(${name} INTERFACE)
    set(_scope INTERFACE)
  endif()
  target_include_directories(${name} ${_scope} ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/include)
  if(_arg_UNPARSED_ARGUMENTS)
    target_link_libraries(${name} ${_scope} ${_arg_UNPARSED_ARGUMENTS})
  endif()
endfunction()

# pellori_test(NAME LIBS... [ROOMS room...]): one GoogleTest executable of
# every .cpp in the current folder and its rooms, registered with ctest (run
# under wine in the windows build). With rooms, a test includes a helper of
# another room by its room ("indexing/traverse_Access.h").
function(pellori_test name)
  cmake_parse_arguments(PARSE_ARGV 1 _arg "" "" "ROOMS")
  pellori_room_sources(_sources ${_arg_ROOMS})
  if(NOT _sources)
    return()
  endif()
  add_executable(${name} ${_sources})
  if(_arg_ROOMS)
    target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  target_link_libraries(${name} PRIVATE ${_arg_UNPARSED_ARGUMENTS} pellori_testsupport
    GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    PELLORI_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures")
  add_test(NAME ${name} COMMAND ${name})
endfunction()
