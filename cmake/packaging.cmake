# Installed as Debian lays out a tool and its development files, in two components that
# `cpack -G DEB` in the build folder makes into two Debian packages:
# - tool (qordd): the program in bin, its man page in man1, its bash completion where
#   bash-completion loads it on demand, the README, the documents and the examples in
#   doc/qordd;
# - dev (qordd-dev): the driver's C interface and the test kit's header in
#   include/qordd, libqordd-kit (shared, with its soname, and static) in lib, its
#   pkg-config file (qordd-kit) and the CMake package (find_package(qordd)).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

install(TARGETS qordd RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tool)
install(FILES ${QORDD_MAN_PAGE_GZ} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tool)
install(FILES ${PROJECT_SOURCE_DIR}/completion/qordd.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME qordd COMPONENT tool)
# The README and docs/ as a tree, the larger texts compressed and the links to them
# following (cmake/doc_tree.cmake).
file(GLOB QORDD_DOC_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.md ${PROJECT_SOURCE_DIR}/docs/*.json
     ${PROJECT_SOURCE_DIR}/docs/*.png)
set(QORDD_DOC_TREE ${PROJECT_BINARY_DIR}/doc-tree)
add_custom_command(
  OUTPUT ${QORDD_DOC_TREE}.stamp
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR} -DOUT=${QORDD_DOC_TREE} -P ${PROJECT_SOURCE_DIR}/cmake/doc_tree.cmake
  COMMAND ${CMAKE_COMMAND} -E touch ${QORDD_DOC_TREE}.stamp
  DEPENDS ${PROJECT_SOURCE_DIR}/README.md ${QORDD_DOC_SOURCES} ${PROJECT_SOURCE_DIR}/cmake/doc_tree.cmake
  COMMENT "Laying out the installed documents"
  VERBATIM)
add_custom_target(qordd_doc_tree ALL DEPENDS ${QORDD_DOC_TREE}.stamp)
install(DIRECTORY ${QORDD_DOC_TREE}/ DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT tool)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples COMPONENT tool)

install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/qordd DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT dev
        FILES_MATCHING PATTERN "*.h")
set(QORDD_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/qordd)
install(TARGETS qordd_kit_shared qordd_kit_static EXPORT qorddTargets COMPONENT dev
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} NAMELINK_COMPONENT dev
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(EXPORT qorddTargets NAMESPACE qordd:: DESTINATION ${QORDD_CMAKE_DIR} COMPONENT dev)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/qorddConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/qorddConfig.cmake INSTALL_DESTINATION ${QORDD_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/qorddConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/qorddConfig.cmake ${PROJECT_BINARY_DIR}/qorddConfigVersion.cmake
        DESTINATION ${QORDD_CMAKE_DIR} COMPONENT dev)
# A stripped install (the package's) strips the static library's debugging sections too,
# as it strips the shared one's.
install(CODE "if(CMAKE_INSTALL_DO_STRIP)
  execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-debug
    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/$<TARGET_FILE_NAME:qordd_kit_static>\")
endif()" COMPONENT dev)
configure_file(${PROJECT_SOURCE_DIR}/cmake/qordd-kit.pc.in ${PROJECT_BINARY_DIR}/qordd-kit.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/qordd-kit.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)

# What Debian asks of every package's doc folder: the copyright, in its machine-readable
# form (cmake/debian/copyright), and the changelog of the packaging, made from the version
# and compressed with gzip -9n; and lintian's overrides, each tag with why
# (cmake/debian/<package>.lintian-overrides).
set(QORDD_MAINTAINER "Seed 55b83dee maintainers <maintainers@users.noreply.c-seed-55b83dee.example>")
# The packages' version: the project's, then the revision of its packaging (the changelog
# is Debian's, changelog.Debian.gz, as for a package made from an upstream release).
set(QORDD_DEBIAN_RELEASE 1)
set(QORDD_DEBIAN_VERSION ${PROJECT_VERSION}-${QORDD_DEBIAN_RELEASE})
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/changelog.in ${PROJECT_BINARY_DIR}/debian/changelog.Debian @ONLY)
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/debian/changelog.Debian.gz
  COMMAND gzip -9n --force --keep ${PROJECT_BINARY_DIR}/debian/changelog.Debian
  DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog.Debian
  VERBATIM)
add_custom_target(qordd_debian_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog.Debian.gz)
foreach(pair tool:qordd dev:qordd-dev)
  string(REPLACE ":" ";" pair ${pair})
  list(GET pair 0 component)
  list(GET pair 1 package)
  install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/copyright ${PROJECT_BINARY_DIR}/debian/changelog.Debian.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
  if(EXISTS ${PROJECT_SOURCE_DIR}/cmake/debian/${package}.lintian-overrides)
    install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/${package}.lintian-overrides
            DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME ${package} COMPONENT ${component})
  endif()
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL tool dev)
set(CPACK_PACKAGE_NAME qordd)
set(CPACK_DEBIAN_TOOL_PACKAGE_NAME qordd)
set(CPACK_DEBIAN_DEV_PACKAGE_NAME qordd-dev)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${QORDD_DEBIAN_RELEASE})
# Each package's description, its summary on the first line, in lines that fit 80
# columns (CPack would put a package-wide summary before every component's: none is set).
string(CONCAT CPACK_DEBIAN_TOOL_DESCRIPTION
       "problem-report driver run on a stand-in for its OS/2 platform\n"
       "qordd loads the problem-report driver into a stand-in for its 16-bit OS/2\n"
       "platform and drives it: it submits probes from files and decodes the records\n"
       "the driver delivers, decodes record files and record logs field by field, and\n"
       "runs scenarios of calling drivers and a reading process. The driver's C\n"
       "interface and the test kit for calling drivers are in qordd-dev.")
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
string(CONCAT CPACK_DEBIAN_DEV_DESCRIPTION
       "problem-report driver's C interface and the test kit for calling drivers\n"
       "The authors of drivers that report problems through the driver include its\n"
       "C interface (qordd/qordd.h). The test kit (qordd/kit.h, libqordd-kit) runs\n"
       "the real driver on a stand-in for its 16-bit OS/2 platform, from a calling\n"
       "driver's own C tests: caller memory, the report entry at task or interrupt\n"
       "time, the record through the reader's READ, decoded to JSON. pkg-config\n"
       "(qordd-kit) and CMake (find_package(qordd)) find it.")
# The one address the repository has, its commits' author's (it takes no mail); there is
# no list or mailbox of the project's.
set(CPACK_PACKAGE_CONTACT "${QORDD_MAINTAINER}")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the program and the shared kit link, with their versions, as
# dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "bash-completion, jq")
set(CPACK_DEBIAN_DEV_PACKAGE_SUGGESTS "pkgconf | pkg-config, cmake")
# The shared kit's shlibs (a program linked with libqordd-kit.so.0 depends on qordd-dev of
# this version or later) and its ldconfig trigger, as Debian's policy asks (8.6, 8.1.1).
# (The tool's package has no shared library, so the setting, which CPack takes for every
# package, writes no shlibs there.)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_DEV_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/cmake/debian/qordd-dev/triggers)
include(CPack)
