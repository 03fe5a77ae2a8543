# An MSVC-built host must find every operation in its slot. MSVC groups the
# overloads of a name and lays them out in reverse, which the header undoes
# for slots 8 and 9; clang in the MSVC ABI prints the table it would build.
#   cmake -DCLANG=<clang++> -DINCLUDE=<include dir> -DPROBE=<MsvcLayoutProbe.cpp>
#         -DOUT=<object file> -P CheckMsvcLayout.cmake
execute_process(
  COMMAND ${CLANG} -target x86_64-pc-windows-msvc -ffreestanding -I${INCLUDE}
          -Xclang -fdump-vtable-layouts -c ${PROBE} -o ${OUT}
  OUTPUT_VARIABLE _out ERROR_VARIABLE _err RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "clang in the MSVC ABI failed (${_rc}):\n${_err}")
endif()
string(FIND "${_out}" "VFTable indices for 'IMimeMessage'" _at)
if(_at LESS 0)
  message(FATAL_ERROR "no table of IMimeMessage in:\n${_out}")
endif()
string(SUBSTRING "${_out}" ${_at} -1 _out)
string(REPLACE "\n" ";" _lines "${_out}")
set(_got)
foreach(_line IN LISTS _lines)
  if(_line MATCHES "^ *([0-9]+) \\| .*IMimeMessage::([A-Za-z]+)\\((.*)\\)$")
    set(_entry "${CMAKE_MATCH_1}:${CMAKE_MATCH_2}")
    if(CMAKE_MATCH_2 STREQUAL "GetAttachmentFile" AND CMAKE_MATCH_3 MATCHES "PELLORI_DWORD \\*")
      set(_entry "${_entry}+pbMessage")
    endif()
    list(APPEND _got "${_entry}")
  elseif(_got AND _line STREQUAL "")
    break()
  endif()
endforeach()
set(_names Open SaveAs SetBuffer GetBuffer AppendBuffer ParseBuffer GetAttachmentCount
    GetAttachmentName GetAttachmentFile+pbMessage GetAttachmentFile GetAttachmentContentType
    GetAttachmentContentSubType DeleteAttachment ReplaceAttachmentData ReplaceAttachmentFile
    GetContentsCount GetContentsType GetContentsSubType GetReceiverCount GetReceiverAddress
    GetReceiverName GetFromCount GetFromAddress GetFromName GetSenderAddress GetSenderName
    GetSubject SetSubject PrependSubject TagSubject TagSubjectByKind GetDate GetDateString
    AddBodyMessage AddWarningBodyPart Close Release GetCharset GetTransferEncoding DecodeWord
    GetBodyCount GetBodyMessage GetFirstBodyMessage GetBodyFile GetHeaderValue GetHeaderFile
    GetMailCount SetBodyMessage GetReplyToCount GetReplyToName GetReplyToAddress
    IsMessageAttachment ReplaceAttachmentFromBuffer Destroy Reserved)
set(_want)
set(_slot 0)
foreach(_name IN LISTS _names)
  list(APPEND _want "${_slot}:${_name}")
  math(EXPR _slot "${_slot} + 1")
endforeach()
if(NOT _got STREQUAL _want)
  message(FATAL_ERROR "MSVC-ABI table\n got: ${_got}\nwant: ${_want}")
endif()
message(STATUS "MSVC-ABI table: 55 slots in order")
