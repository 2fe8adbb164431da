# The optimised builds, the package's among them, get the hardening Debian
# expects of a packaged program: fortified libc calls, and relocations that
# are all resolved at start-up and then made read-only. The sanitizer and
# fuzz builds go without: fortified calls would bypass the sanitizers' own
# checks of the same calls.
#
# The Windows build goes without both: the PE linker has no -z options, and
# mingw-w64's fortified calls need its libssp, which Windows does not ship.
if(WIN32)
  return()
endif()
if(NOT ATTXFER_SANITIZE AND NOT ATTXFER_TSAN AND NOT ATTXFER_FUZZ)
  set(optimised "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")
  # -U first: some compilers already define a level of their own.
  add_compile_options("$<${optimised}:-U_FORTIFY_SOURCE>" "$<${optimised}:-D_FORTIFY_SOURCE=2>")
  add_link_options("$<${optimised}:LINKER:-z,relro>" "$<${optimised}:LINKER:-z,now>")
endif()
