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

# Every document of docs/ (the README and the man page point a user to
# them), so that a document added there is never left out of the install.
file(GLOB attxfer_documents CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.md)
install(FILES README.md ${attxfer_documents} DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The copyright file and the changelog a Debian package carries. The
# changelog is made from the version: one entry, dated by the last commit
# (SOURCE_DATE_EPOCH, when set, or the time of configuring outside a git
# checkout), so that one tree gives one package; the copyright notice takes
# its year from the same date. The version has no Debian revision, so the
# package is a native one and its changelog is changelog.gz.
set(ATTXFER_MAINTAINER "ATTXFER developers <${ATTXFER_SUPPORT_ADDRESS}>")
find_package(Git QUIET)
if(GIT_FOUND AND NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND "${GIT_EXECUTABLE}" log -1 --format=%ct
                  WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
                  OUTPUT_VARIABLE attxfer_commit_time OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(attxfer_commit_time MATCHES "^[0-9]+$")
    # string(TIMESTAMP) reads the time from SOURCE_DATE_EPOCH when it is set.
    set(ENV{SOURCE_DATE_EPOCH} "${attxfer_commit_time}")
    string(TIMESTAMP ATTXFER_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
    string(TIMESTAMP ATTXFER_COPYRIGHT_YEAR "%Y" UTC)
    unset(ENV{SOURCE_DATE_EPOCH})
  endif()
endif()
if(NOT ATTXFER_CHANGELOG_DATE)
  string(TIMESTAMP ATTXFER_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
  string(TIMESTAMP ATTXFER_COPYRIGHT_YEAR "%Y" UTC)
endif()
configure_file(cmake/debian/copyright.in "${PROJECT_BINARY_DIR}/debian/copyright" @ONLY)
configure_file(cmake/debian/changelog.in "${PROJECT_BINARY_DIR}/debian/changelog" @ONLY)
install(CODE "
  # -n: no name or time stamp in the archive, as for the man page.
  execute_process(COMMAND gzip -9nc \"${PROJECT_BINARY_DIR}/debian/changelog\"
                  OUTPUT_FILE \"${PROJECT_BINARY_DIR}/debian/changelog.gz\"
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR \"gzip of the changelog failed\")
  endif()
")
install(FILES "${PROJECT_BINARY_DIR}/debian/copyright" "${PROJECT_BINARY_DIR}/debian/changelog.gz"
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
set(CPACK_PACKAGE_CONTACT "${ATTXFER_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION mail)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Depends is worked out from the binary's shared libraries (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
include(CPack)
