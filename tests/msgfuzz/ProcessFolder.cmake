# The temporary folder of a test_msgfuzz run.
#   -DFOLDER=<folder>  -DMODE=fresh   empties it before the run
#   -DFOLDER=<folder>  -DMODE=check   fails when the run left a folder of the
#                                     fuzz target's files in it
cmake_minimum_required(VERSION 3.25)

if(MODE STREQUAL "fresh")
  file(REMOVE_RECURSE "${FOLDER}")
  file(MAKE_DIRECTORY "${FOLDER}")
elseif(MODE STREQUAL "check")
  file(GLOB _left LIST_DIRECTORIES true RELATIVE "${FOLDER}" "${FOLDER}/pellori-msgfuzz-*")
  if(_left)
    message(FATAL_ERROR "the fuzz target's folder outlived its process: ${_left} in ${FOLDER}")
  endif()
  if(NOT EXISTS "${FOLDER}")
    message(FATAL_ERROR "no temporary folder ${FOLDER}: did the run get it?")
  endif()
else()
  message(FATAL_ERROR "ProcessFolder.cmake: no mode '${MODE}'")
endif()
