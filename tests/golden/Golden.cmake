# Golden structure dumps: runs `pellori dump` on the fixture mails and
# compares each output with name.expected byte for byte, or writes the
# .expected files when UPDATE is set.
#
#   -DTOOL=<pellori executable>   -DFIXTURES=<folder of the .eml files>
#   -DEMULATOR=<wine or empty>    -DWINE_PATHS=ON to hand the tool "Z:\..." paths
#   -DACTUAL=<folder>             where each differing output is kept
#   -DDIFF=<diff program>         for a unified diff (else the first differing line)
#   -DUPDATE=1                    write name.expected for every name.eml
#   -DONLY=<name>                 just this fixture (name without .eml)
#
# The caller sets the environment (code page, registry, time zone); see
# CMakeLists.txt beside this file and scripts/golden.sh.
cmake_minimum_required(VERSION 3.25)

foreach(_required TOOL FIXTURES)
  if(NOT DEFINED ${_required} OR "${${_required}}" STREQUAL "")
    message(FATAL_ERROR "Golden.cmake: -D${_required}=... is required")
  endif()
endforeach()
if(NOT EXISTS "${TOOL}")
  message(FATAL_ERROR "Golden.cmake: no tool at ${TOOL}")
endif()
if(NOT UPDATE AND (NOT DEFINED ACTUAL OR "${ACTUAL}" STREQUAL ""))
  message(FATAL_ERROR "Golden.cmake: -DACTUAL=<folder for differing dumps> is required")
endif()

# Under wine a Unix path is read on drive Z:, with backslashes.
function(tool_path path out)
  if(WINE_PATHS)
    string(REPLACE "/" "\\" path "${path}")
    set(path "Z:${path}")
  endif()
  set(${out} "${path}" PARENT_SCOPE)
endfunction()

# The windows registry is shared by the test programs of a wine session, and
# some of them set the conversion library's install folder; the dumps are
# taken without it, as natively.
if(WINE_PATHS)
  execute_process(COMMAND ${EMULATOR} reg delete "HKLM\\Software\\Quellsoft\\Harbex"
                          /v InstallPath /f /reg:64
                  RESULT_VARIABLE _ignored OUTPUT_QUIET ERROR_QUIET)
  execute_process(COMMAND ${EMULATOR} reg query "HKLM\\Software\\Quellsoft\\Harbex"
                          /v InstallPath /reg:64
                  RESULT_VARIABLE _still OUTPUT_QUIET ERROR_QUIET)
  if(_still EQUAL 0)
    message(FATAL_ERROR "Golden.cmake: InstallPath is still set in the registry")
  endif()
endif()

# Lines of a text as a CMake list: ';', '[' and ']' would split or join list
# items, so they travel as a control character the dumps never hold (the
# tool escapes control characters) and a letter.
string(ASCII 1 _mark)
function(text_lines text out)
  string(REPLACE "${_mark}" "" text "${text}")
  string(REPLACE ";" "${_mark}s" text "${text}")
  string(REPLACE "[" "${_mark}o" text "${text}")
  string(REPLACE "]" "${_mark}c" text "${text}")
  string(REPLACE "\n" ";" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(line_text line out)
  string(REPLACE "${_mark}s" ";" line "${line}")
  string(REPLACE "${_mark}o" "[" line "${line}")
  string(REPLACE "${_mark}c" "]" line "${line}")
  set(${out} "${line}" PARENT_SCOPE)
endfunction()

# Without a diff program: the first line where the two differ, both versions.
function(show_first_difference expected actual)
  text_lines("${expected}" _want)
  text_lines("${actual}" _got)
  list(LENGTH _want _nwant)
  list(LENGTH _got _ngot)
  set(_n ${_nwant})
  if(_ngot GREATER _n)
    set(_n ${_ngot})
  endif()
  set(_i 0)
  while(_i LESS _n)
    set(_w "(end of file)")
    set(_g "(end of file)")
    if(_i LESS _nwant)
      list(GET _want ${_i} _w)
      line_text("${_w}" _w)
    endif()
    if(_i LESS _ngot)
      list(GET _got ${_i} _g)
      line_text("${_g}" _g)
    endif()
    if(NOT _w STREQUAL _g)
      math(EXPR _line "${_i} + 1")
      message("  first difference at line ${_line}:\n  - ${_w}\n  + ${_g}")
      return()
    endif()
    math(EXPR _i "${_i} + 1")
  endwhile()
  message("  the texts differ in a byte the line split does not show")
endfunction()

file(GLOB _mails LIST_DIRECTORIES false "${FIXTURES}/*.eml")
list(SORT _mails)
set(_compared 0)
set(_written 0)
set(_without "")
set(_differing "")
foreach(_mail IN LISTS _mails)
  get_filename_component(_name "${_mail}" NAME_WLE)
  if(DEFINED ONLY AND NOT ONLY STREQUAL "" AND NOT ONLY STREQUAL _name)
    continue()
  endif()
  set(_expected_file "${FIXTURES}/${_name}.expected")
  if(NOT UPDATE AND NOT EXISTS "${_expected_file}")
    list(APPEND _without "${_name}")
    continue()
  endif()

  tool_path("${_mail}" _path)
  execute_process(COMMAND ${EMULATOR} "${TOOL}" dump "${_path}"
                  RESULT_VARIABLE _status OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
  # A mail the library refuses to open is a result too: its golden dump is
  # the tool's exit status and message, with the file's name for its path.
  # After a dump the tool says nothing on standard error, so anything there
  # (a sanitizer's report) fails the fixture.
  if(NOT _status EQUAL 0)
    string(REPLACE "${_path}" "${_name}.eml" _err "${_err}")
    string(APPEND _out "pellori dump ended with ${_status}:\n${_err}")
  elseif(NOT _err STREQUAL "")
    message("${_name}: pellori dump wrote to standard error:\n${_err}")
    list(APPEND _differing "${_name}")
    continue()
  endif()

  if(UPDATE)
    file(WRITE "${_expected_file}" "${_out}")
    math(EXPR _written "${_written} + 1")
    continue()
  endif()

  math(EXPR _compared "${_compared} + 1")
  file(READ "${_expected_file}" _want)
  if(_want STREQUAL _out)
    continue()
  endif()
  list(APPEND _differing "${_name}")
  file(MAKE_DIRECTORY "${ACTUAL}")
  set(_actual_file "${ACTUAL}/${_name}.actual")
  file(WRITE "${_actual_file}" "${_out}")
  message("${_name}: the dump differs from ${_name}.expected (got: ${_actual_file})")
  if(DIFF)
    execute_process(COMMAND "${DIFF}" -u --label "${_name}.expected" --label "${_name}.actual"
                            "${_expected_file}" "${_actual_file}"
                    OUTPUT_VARIABLE _diff ERROR_VARIABLE _diff)
    message("${_diff}")
  else()
    show_first_difference("${_want}" "${_out}")
  endif()
endforeach()

if(_without)
  string(REPLACE ";" " " _without "${_without}")
  message("fixture mails without a golden dump (scripts/golden.sh writes one): ${_without}")
endif()
if(UPDATE)
  message("wrote ${_written} golden dumps in ${FIXTURES}")
endif()
if(_differing)
  list(LENGTH _differing _count)
  string(REPLACE ";" " " _differing "${_differing}")
  message(FATAL_ERROR "${_count} fixture mails differ from their golden dumps: ${_differing}")
endif()
if(NOT UPDATE)
  if(_compared EQUAL 0)
    message(FATAL_ERROR "no golden dumps to compare in ${FIXTURES}")
  endif()
  message("${_compared} fixture mails match their golden dumps")
endif()
