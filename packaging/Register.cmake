# After an install into a live prefix: refresh the desktop database so the entry's link scheme is
# known, and make our entry the handler of tallywick:// links. Both tools are optional; a staged
# install (DESTDIR, as the package build does) registers nothing, the package's own triggers do.
if(NOT "$ENV{DESTDIR}" STREQUAL "")
    return()
endif()
set(applications "${CMAKE_INSTALL_PREFIX}/share/applications")
find_program(TW_UPDATE_DESKTOP_DATABASE update-desktop-database)
if(TW_UPDATE_DESKTOP_DATABASE)
    execute_process(COMMAND "${TW_UPDATE_DESKTOP_DATABASE}" -q "${applications}" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(WARNING "update-desktop-database ${applications} failed (${status})")
    endif()
endif()
find_program(TW_XDG_MIME xdg-mime)
if(TW_XDG_MIME)
    execute_process(COMMAND "${TW_XDG_MIME}" default com.orvane.tallywick.desktop x-scheme-handler/tallywick
                    RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(WARNING "xdg-mime could not make Tallywick the tallywick:// handler (${status})")
    endif()
endif()
