# Installed as Debian lays out a tool: the program in bin, its man page in man1, its bash
# completion where bash-completion loads it on demand, the driver's C interface in
# include/qordd, the README, the documents and the examples in doc/qordd. `cpack -G DEB`
# in the build folder makes the Debian package of the same files.
include(GNUInstallDirs)

install(TARGETS qordd RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${QORDD_MAN_PAGE_GZ} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/completion/qordd.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME qordd)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/qordd DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
        FILES_MATCHING PATTERN "*.h")
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}
        FILES_MATCHING PATTERN "*.md" PATTERN "*.json")
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qordd)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "problem-report driver run on a stand-in for its OS/2 platform")
# The package's long description, in lines that fit 80 columns.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "qordd loads the problem-report driver into a stand-in for its 16-bit OS/2\n"
       "platform and drives it: it submits probes from files and decodes the records\n"
       "the driver delivers, decodes record files and record logs field by field, and\n"
       "runs scenarios of calling drivers and a reading process. The package holds\n"
       "the driver's C interface for the authors of calling drivers as well.")
set(CPACK_PACKAGE_CONTACT "qordd developers <qordd@example.org>")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the program links, with their versions, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "bash-completion, jq")
include(CPack)
