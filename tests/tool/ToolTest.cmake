# Tests of the pellori tool, run as a user runs it, in both builds.
#
#   -DTOOL=<pellori executable>  -DEMULATOR=<wine or empty>
#   -DSAMPLES=<samples folder>   -DHERE=<this folder>  -DWORK=<scratch folder>
#   -DCASE=inspect|extract|hostile|edit|errors|log
#   -DUPDATE=1                   write the goldens instead of comparing
#
# The tool runs in the folder of its input with relative names, so that the
# outputs read the same in both builds. tests/tool/update.sh rewrites every
# golden of this folder.
cmake_minimum_required(VERSION 3.25)

set(_golden "${HERE}/golden")
set(_failures "")

# Under wine a Unix path is read on drive Z:, with backslashes.
function(tool_path path out)
  if(EMULATOR)
    string(REPLACE "/" "\\" path "${path}")
    set(path "Z:${path}")
  endif()
  set(${out} "${path}" PARENT_SCOPE)
endfunction()

# Runs the tool in `dir` with the words after it; sets run_status, run_out, run_err.
function(run dir)
  execute_process(COMMAND ${EMULATOR} "${TOOL}" ${ARGN} WORKING_DIRECTORY "${dir}"
                  RESULT_VARIABLE _status OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
  set(run_status "${_status}" PARENT_SCOPE)
  set(run_out "${_out}" PARENT_SCOPE)
  set(run_err "${_err}" PARENT_SCOPE)
endfunction()

function(fail text)
  message("FAIL: ${text}")
  set(_failures "${_failures};x" PARENT_SCOPE)
endfunction()

# Compares a text with golden/<name>, or writes it there under UPDATE.
function(golden name text)
  if(UPDATE)
    file(WRITE "${_golden}/${name}" "${text}")
    return()
  endif()
  if(NOT EXISTS "${_golden}/${name}")
    fail("no golden ${name} (tests/tool/update.sh writes it)")
    set(_failures "${_failures}" PARENT_SCOPE)
    return()
  endif()
  file(READ "${_golden}/${name}" _want)
  if(NOT _want STREQUAL text)
    file(MAKE_DIRECTORY "${WORK}/actual")
    file(WRITE "${WORK}/actual/${name}" "${text}")
    execute_process(COMMAND diff -u "${_golden}/${name}" "${WORK}/actual/${name}"
                    OUTPUT_VARIABLE _diff ERROR_QUIET)
    fail("${name} differs from its golden (when the change is meant, tests/tool/update.sh writes the goldens again):\n${_diff}")
  endif()
  set(_failures "${_failures}" PARENT_SCOPE)
endfunction()

function(expect_status want what)
  if(NOT run_status STREQUAL "${want}")
    fail("${what}: exit status ${run_status}, want ${want}\n${run_err}")
  endif()
  set(_failures "${_failures}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(GLOB _samples RELATIVE "${SAMPLES}" "${SAMPLES}/*.eml")
list(SORT _samples)

if(CASE STREQUAL "inspect")
  # Every sample as JSON, with the repairs; then all of them for people, in
  # one run that ends with the summary.
  foreach(_mail IN LISTS _samples)
    run("${SAMPLES}" inspect --json --repairs "${_mail}")
    expect_status(0 "inspect --json ${_mail}")
    golden("${_mail}.json" "${run_out}")
  endforeach()
  run("${SAMPLES}" inspect ${_samples})
  expect_status(0 "inspect of every sample")
  golden("inspect.txt" "${run_out}")
  # A folder is walked; its mails are counted in the summary.
  tool_path("${SAMPLES}" _folder)
  run("${WORK}" inspect --json "${_folder}")
  expect_status(0 "inspect --json of the samples folder")
  list(LENGTH _samples _count)
  if(NOT run_err MATCHES "^summary: ${_count} mails, 8 messages, 7 attachments, 0 failures\n$")
    fail("the summary of the folder walk: ${run_err}")
  endif()
  # Standard input.
  execute_process(COMMAND ${EMULATOR} "${TOOL}" inspect --json --repairs -
                  INPUT_FILE "${SAMPLES}/plain.eml" WORKING_DIRECTORY "${SAMPLES}"
                  RESULT_VARIABLE run_status OUTPUT_VARIABLE _stdin ERROR_VARIABLE run_err)
  expect_status(0 "inspect -")
  file(READ "${_golden}/plain.eml.json" _plain)
  string(REPLACE "\"file\": \"plain.eml\"" "\"file\": \"-\"" _plain "${_plain}")
  if(NOT UPDATE AND NOT _stdin STREQUAL _plain)
    fail("inspect - differs from inspect plain.eml:\n${_stdin}")
  endif()

elseif(CASE STREQUAL "extract")
  # The files of two samples: their bytes and the manifests.
  foreach(_mail attachments.eml nested.eml korean-name.eml)
    set(_out "${WORK}/${_mail}")
    tool_path("${_out}" _dir)
    run("${SAMPLES}" extract "${_mail}" -o "${_dir}")
    expect_status(0 "extract ${_mail}")
    file(READ "${_out}/manifest.json" _manifest)
    golden("extract-${_mail}/manifest.json" "${_manifest}")
    file(GLOB _files RELATIVE "${_out}" "${_out}/*")
    list(REMOVE_ITEM _files manifest.json)
    foreach(_file IN LISTS _files)
      file(READ "${_out}/${_file}" _bytes HEX)
      golden("extract-${_mail}/${_file}.hex" "${_bytes}\n")
    endforeach()
  endforeach()

elseif(CASE STREQUAL "hostile")
  # Names that try to leave the folder, name a device, hide their end or
  # meet another: every file lands in the folder, each under its own name,
  # and holds the part it names.
  set(_out "${WORK}/inner/out")
  file(MAKE_DIRECTORY "${WORK}/inner")
  tool_path("${_out}" _dir)
  run("${HERE}" extract hostile-names.eml -o "${_dir}")
  expect_status(0 "extract hostile-names.eml")
  file(GLOB_RECURSE _everything LIST_DIRECTORIES true RELATIVE "${WORK}" "${WORK}/*")
  foreach(_path IN LISTS _everything)
    if(NOT _path MATCHES "^inner(/out(/[^/]+)?)?$")
      fail("a file outside the folder: ${_path}")
    endif()
  endforeach()
  file(READ "${_out}/manifest.json" _manifest)
  golden("hostile-names.manifest.json" "${_manifest}")
  string(REGEX MATCHALL "\"file\": \"[^\"]*\"" _named "${_manifest}")
  list(LENGTH _named _count)
  file(GLOB _files RELATIVE "${_out}" "${_out}/*")
  list(LENGTH _files _present)
  math(EXPR _present "${_present} - 1")  # the manifest
  if(NOT _count EQUAL _present)
    fail("the manifest names ${_count} files, the folder holds ${_present}")
  endif()
  set(_controls "")
  foreach(_code RANGE 1 31)
    string(ASCII ${_code} _c)
    list(APPEND _controls "${_c}")
  endforeach()
  foreach(_file IN LISTS _files)
    foreach(_c IN LISTS _controls)
      string(FIND "${_file}" "${_c}" _at)
      if(NOT _at EQUAL -1)
        fail("a name with a control character was written: ${_file}")
      endif()
    endforeach()
    if(_file MATCHES "^(CON|con|COM1|com1)(\\.|$)")
      fail("an unsafe name was written: ${_file}")
    endif()
    string(LENGTH "${_file}" _length)
    if(_length GREATER 150)
      fail("a name of ${_length} bytes was written")
    endif()
  endforeach()
  # A second extraction into the folder stops at its manifest.json and
  # leaves the folder as it was.
  run("${HERE}" extract hostile-names.eml -o "${_dir}")
  expect_status(1 "extract into a folder that holds manifest.json")
  if(NOT run_err MATCHES "manifest.json': a file of that name exists already")
    fail("a second extraction: ${run_err}")
  endif()
  file(GLOB _after RELATIVE "${_out}" "${_out}/*")
  if(NOT _after STREQUAL _files)
    fail("a failed extraction left files behind: ${_after}")
  endif()

elseif(CASE STREQUAL "edit")
  file(WRITE "${WORK}/clean.txt" "This attachment was replaced.\r\n")
  tool_path("${WORK}/edited.eml" _edited)
  tool_path("${WORK}/clean.txt" _clean)
  run("${SAMPLES}" edit attachments.eml -o "${_edited}" --delete 1 --replace "0=${_clean}"
      --tag virus --prepend "Scanned: " --warning "An attachment was removed."
      --notice "Checked by the mail scanner.")
  expect_status(0 "edit attachments.eml")
  # The saved mail, parsed again, shows every edit.
  run("${WORK}" inspect --json edited.eml)
  expect_status(0 "inspect of the edited mail")
  golden("edited.eml.json" "${run_out}")
  # Refusals write nothing.
  tool_path("${WORK}/refused.eml" _refused)
  run("${SAMPLES}" edit attachments.eml -o "${_refused}" --tag spam --delete 9)
  expect_status(1 "an edit of a missing attachment")
  if(EXISTS "${WORK}/refused.eml")
    fail("a refused edit wrote its output")
  endif()
  if(NOT run_err STREQUAL "pellori: edit 2 (--delete \"9\") failed: message 0 has no attachment 9; nothing was written\n")
    fail("the refused edit's message: ${run_err}")
  endif()
  file(COPY "${SAMPLES}/plain.eml" DESTINATION "${WORK}")
  file(READ "${WORK}/plain.eml" _before)
  run("${WORK}" edit plain.eml -o ./plain.eml --tag spam)
  expect_status(1 "edit onto the mail itself")
  file(READ "${WORK}/plain.eml" _after)
  if(NOT _before STREQUAL _after OR NOT run_err MATCHES "it is the mail being edited")
    fail("edit onto the mail itself: ${run_err}")
  endif()

elseif(CASE STREQUAL "errors")
  # What a user sees for inputs that are no mail.
  file(WRITE "${WORK}/empty.eml" "")
  file(WRITE "${WORK}/text.txt" "just a line of text\n")
  file(MAKE_DIRECTORY "${WORK}/folder.eml")
  set(_all "")
  foreach(_words "inspect;missing.eml" "inspect;empty.eml" "inspect;text.txt"
                 "extract;folder.eml;-o;out" "extract;text.txt;-o;out"
                 "edit;missing.eml;-o;out.eml;--tag;spam" "log;missing.log"
                 "inspect" "inspect;--frob;x" "frob")
    run("${WORK}" ${_words})
    string(REPLACE ";" " " _line "${_words}")
    string(APPEND _all "$ pellori ${_line}\nexit ${run_status}\n${run_err}")
  endforeach()
  golden("errors.txt" "${_all}")
  if(EXISTS "${WORK}/out" OR EXISTS "${WORK}/out.eml")
    fail("a failed command wrote its output")
  endif()
  # --help goes to standard output with exit 0, for the tool and every command.
  foreach(_command "" inspect extract edit log decode-word dump)
    run("${WORK}" ${_command} --help)
    if(NOT run_status EQUAL 0 OR NOT run_out MATCHES "^usage: pellori" OR NOT run_err STREQUAL ""
       OR NOT run_out MATCHES "Exit codes:")
      fail("pellori ${_command} --help: ${run_status} ${run_err}")
    endif()
  endforeach()
  run("${WORK}" --version)
  if(NOT run_status EQUAL 0 OR NOT run_out MATCHES "^pellori [0-9]")
    fail("pellori --version: ${run_out}")
  endif()
  run("${WORK}" decode-word "=?UTF-8?Q?Hello_there?=")
  if(NOT run_status EQUAL 0 OR NOT run_out STREQUAL "\"Hello there\"  (11 bytes)\n")
    fail("pellori decode-word: ${run_out} ${run_err}")
  endif()

elseif(CASE STREQUAL "log")
  # The library's debug log, turned on by the user's own settings (which the
  # tool keeps while it points the library at the conversion library), read
  # back by `pellori log` and followed by `pellori log --follow`.
  set(_logs "${WORK}/logs")
  file(MAKE_DIRECTORY "${_logs}")
  tool_path("${_logs}" _logs_path)
  set(_key "HKLM\\Software\\Quellsoft\\Marl")
  if(EMULATOR)
    execute_process(COMMAND ${EMULATOR} reg add "${_key}" /v DebugLog /t REG_DWORD /d 1 /f /reg:64
                    OUTPUT_QUIET ERROR_QUIET)
    execute_process(COMMAND ${EMULATOR} reg add "${_key}" /v DebugLogPath /t REG_SZ
                            /d "${_logs_path}" /f /reg:64 OUTPUT_QUIET ERROR_QUIET)
  else()
    file(WRITE "${WORK}/settings.reg"
         "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Quellsoft\\Marl]\r\n"
         "\"DebugLog\"=dword:00000001\r\n\"DebugLogPath\"=\"${_logs}\"\r\n")
    set(ENV{PELLORI_REGISTRY} "${WORK}/settings.reg")
  endif()
  run("${SAMPLES}" inspect repair.eml)
  expect_status(0 "inspect with the debug log on")
  # The follower prints the records that are there and waits for more; it
  # is stopped after a while.
  execute_process(COMMAND ${EMULATOR} "${TOOL}" log --follow "${_logs_path}" TIMEOUT 5
                  OUTPUT_VARIABLE _followed ERROR_VARIABLE _follow_err)
  if(EMULATOR)
    foreach(_value DebugLog DebugLogPath)
      execute_process(COMMAND ${EMULATOR} reg delete "${_key}" /v ${_value} /f /reg:64
                      OUTPUT_QUIET ERROR_QUIET)
    endforeach()
  endif()
  file(GLOB _files RELATIVE "${_logs}" "${_logs}/*.log")
  list(LENGTH _files _count)
  if(NOT _count EQUAL 1)
    fail("the debug log: ${_count} files in ${_logs}")
  else()
    set(_line "CMimeMessage::ParseAndIndex repair .BoundaryGuessed. at .204.")
    run("${_logs}" log "${_files}")
    expect_status(0 "pellori log")
    if(NOT run_out MATCHES "${_line}")
      fail("pellori log shows no repair line:\n${run_out}")
    endif()
    if(NOT _followed MATCHES "${_line}" OR NOT _follow_err MATCHES "following '.*${_files}'")
      fail("pellori log --follow:\n${_followed}\n${_follow_err}")
    endif()
  endif()

else()
  message(FATAL_ERROR "ToolTest.cmake: no case '${CASE}'")
endif()

if(_failures)
  message(FATAL_ERROR "pellori tool test '${CASE}' failed")
endif()
