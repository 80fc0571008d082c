# Installing and packaging the builder: `cmake --install` puts mksfx, the stub
# and the manual page under a prefix; `cpack` makes a Debian package of the
# same tree. mksfx finds the stub beside itself or in ../share/tarvex-sfx.
# Debian keeps manual pages compressed; -n leaves out the time, so that the
# package's bytes depend on its inputs only.
set(SFX_MANPAGE ${CMAKE_BINARY_DIR}/man/mksfx.1.gz)
add_custom_command(OUTPUT ${SFX_MANPAGE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/manpage.py
          $<TARGET_FILE:mksfx> ${CMAKE_BINARY_DIR}/man/mksfx.1 ${PROJECT_VERSION}
  COMMAND gzip -9nf ${CMAKE_BINARY_DIR}/man/mksfx.1
  DEPENDS mksfx ${CMAKE_SOURCE_DIR}/scripts/manpage.py
  COMMENT "Writing mksfx's manual page from its --help")
add_custom_target(manpage ALL DEPENDS ${SFX_MANPAGE})

include(GNUInstallDirs)
install(TARGETS mksfx RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${SFX_BIN_DIR}/sfxstub.exe
        DESTINATION ${CMAKE_INSTALL_DATADIR}/tarvex-sfx)
install(FILES ${SFX_MANPAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_PACKAGE_NAME tarvex-sfx)
set(CPACK_PACKAGE_VENDOR "Tarvex")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "builder of self-extracting ZIP files for Windows")
set(CPACK_PACKAGE_CONTACT "Tarvex Self-Extractor developers <sfx@tarvex.invalid>")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)

add_test(NAME package_deb
  COMMAND ${CMAKE_SOURCE_DIR}/tests/package/check_deb.sh ${CMAKE_BINARY_DIR})
