# cmake --install: the library, the conversion library, the host's header and
# the tool. The tool loads the library from its own folder and points it at
# the conversion library there, so the three stay together: in bin/ on
# Windows (beside the DLLs, as Windows looks for them), and natively in
# lib/pellori/ with bin/pellori a link to the tool (the tool finds its real
# folder through the link).
include(GNUInstallDirs)

install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/pellori
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} FILES_MATCHING PATTERN "*.h")

if(WIN32)
  install(TARGETS pellori Travic pellori_tool
          RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
          LIBRARY DESTINATION ${CMAKE_INSTALL_BINDIR})
else()
  set(_home ${CMAKE_INSTALL_LIBDIR}/pellori)
  install(TARGETS pellori Travic pellori_tool
          RUNTIME DESTINATION ${_home}
          LIBRARY DESTINATION ${_home})
  install(CODE "
    set(_bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    file(MAKE_DIRECTORY \"\${_bin}\")
    file(RELATIVE_PATH _target \"/${CMAKE_INSTALL_BINDIR}\" \"/${_home}/pellori\")
    message(STATUS \"Installing: \${_bin}/pellori -> \${_target}\")
    file(CREATE_LINK \"\${_target}\" \"\${_bin}/pellori\" SYMBOLIC)")
endif()
