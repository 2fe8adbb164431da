# Install rules and the Debian package. `make install` puts the binary, the
# man page, the documents and the example spool under the prefix; `make
# package` builds attxfer_VERSION_ARCH.deb with CPack from the same rules.
include(GNUInstallDirs)

install(TARGETS attxfer RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The man page names the installed binary, the documentation folder and the
# built-in support address, so it is filled in at install time, when the
# prefix is known (the package installs under /usr, `make install` under
# /usr/local by default).
install(CODE "
  set(ATTXFER_MAN_SOURCE \"${PROJECT_SOURCE_DIR}/docs/attxfer.1\")
  set(ATTXFER_MAN_WORK \"${PROJECT_BINARY_DIR}/man\")
  set(ATTXFER_MAN_VERSION \"${PROJECT_VERSION}\")
  set(ATTXFER_MAN_SUPPORT \"${ATTXFER_SUPPORT_ADDRESS}\")
  set(ATTXFER_MAN_DOCDIR \"${CMAKE_INSTALL_DOCDIR}\")
  set(ATTXFER_MAN_MANDIR \"${CMAKE_INSTALL_MANDIR}\")
  set(ATTXFER_MAN_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
")
install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/InstallManPage.cmake)

install(FILES README.md docs/formats.md docs/departures.md docs/leniencies.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The example: a configuration and a spool of three messages, ready to be
# copied to a scratch folder and run. The .keep files only hold the empty
# folders in git.
install(FILES examples/attxfer.cfg DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(DIRECTORY examples/c DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
        PATTERN .keep EXCLUDE)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME attxfer)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "rebuild the MIME attachments of UUCP mail as UU-encoded messages")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "ATTXFER is a batch utility for a mail system that receives mail over UUCP
into a DOS spool directory. It finds the MIME attachments of every incoming
message and replaces the message by one new message per attachment, with
the attachment UU-encoded, so that a mail reader that only understands UU
gets every file. The originals go to a backup folder, and a run log records
everything the run did.")
set(CPACK_PACKAGE_CONTACT "ATTXFER developers <${ATTXFER_SUPPORT_ADDRESS}>")
set(CPACK_DEBIAN_PACKAGE_SECTION mail)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Depends is worked out from the binary's shared libraries (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
include(CPack)
