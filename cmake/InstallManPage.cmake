# Run by `cmake --install` (and so by CPack): fills in the man page for the
# prefix being installed to, compresses it and installs attxfer.1.gz.

# A folder as installed: relative ones are below the prefix.
function(attxfer_installed_folder folder out)
  if(IS_ABSOLUTE "${folder}")
    set(${out} "${folder}" PARENT_SCOPE)
  else()
    set(${out} "${CMAKE_INSTALL_PREFIX}/${folder}" PARENT_SCOPE)
  endif()
endfunction()

set(page "${ATTXFER_MAN_WORK}/attxfer.1")
file(READ "${ATTXFER_MAN_SOURCE}" text)
attxfer_installed_folder("${ATTXFER_MAN_DOCDIR}" docdir)
attxfer_installed_folder("${ATTXFER_MAN_BINDIR}" bindir)
string(REPLACE "@VERSION@" "${ATTXFER_MAN_VERSION}" text "${text}")
string(REPLACE "@SUPPORT_ADDRESS@" "${ATTXFER_MAN_SUPPORT}" text "${text}")
string(REPLACE "@DOCDIR@" "${docdir}" text "${text}")
string(REPLACE "@BINDIR@" "${bindir}" text "${text}")
file(MAKE_DIRECTORY "${ATTXFER_MAN_WORK}")
file(WRITE "${page}" "${text}")
# -n: no name or time stamp in the archive, so the package is reproducible.
execute_process(COMMAND gzip -9nf "${page}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip of the man page failed")
endif()
attxfer_installed_folder("${ATTXFER_MAN_MANDIR}" mandir)
file(INSTALL "${page}.gz" DESTINATION "${mandir}/man1"
     PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
