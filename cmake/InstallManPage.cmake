# Run by `cmake --install` (and so by CPack): fills in the man page for the
# prefix being installed to, compresses it and installs attxfer.1.gz.
set(page "${ATTXFER_MAN_WORK}/attxfer.1")
file(READ "${ATTXFER_MAN_SOURCE}" text)
if(IS_ABSOLUTE "${ATTXFER_MAN_DOCDIR}")
  set(docdir "${ATTXFER_MAN_DOCDIR}")
else()
  set(docdir "${CMAKE_INSTALL_PREFIX}/${ATTXFER_MAN_DOCDIR}")
endif()
string(REPLACE "@VERSION@" "${ATTXFER_MAN_VERSION}" text "${text}")
string(REPLACE "@SUPPORT_ADDRESS@" "${ATTXFER_MAN_SUPPORT}" text "${text}")
string(REPLACE "@DOCDIR@" "${docdir}" text "${text}")
if(IS_ABSOLUTE "${ATTXFER_MAN_BINDIR}")
  set(bindir "${ATTXFER_MAN_BINDIR}")
else()
  set(bindir "${CMAKE_INSTALL_PREFIX}/${ATTXFER_MAN_BINDIR}")
endif()
string(REPLACE "@BINDIR@" "${bindir}" text "${text}")
file(MAKE_DIRECTORY "${ATTXFER_MAN_WORK}")
file(WRITE "${page}" "${text}")
# -n: no name or time stamp in the archive, so the package is reproducible.
execute_process(COMMAND gzip -9nf "${page}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip of the man page failed")
endif()
file(INSTALL "${page}.gz"
     DESTINATION "${CMAKE_INSTALL_PREFIX}/${ATTXFER_MAN_MANDIR}/man1"
     PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
