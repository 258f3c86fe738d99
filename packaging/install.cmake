# What is installed beside the program, each file in its system place
# (GNUInstallDirs, so PREFIX and DESTDIR hold for all of them): the manual
# page, the README and the desktop entry. The licence travels in the Debian
# package as debian/copyright, so it is not installed as a file of its own.
install(FILES ${CMAKE_SOURCE_DIR}/doc/quorbel.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/quorbel.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# The package, the install and the manual page are the same in every build,
# so they are tested once, in the build without the sanitizers.
if(BUILD_TESTING AND NOT QUORBEL_SANITIZE)
  add_test(NAME packaging.deb_test
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/packaging/deb_test.sh ${CMAKE_SOURCE_DIR} ${PROJECT_VERSION})
  add_test(NAME packaging.install_test
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/packaging/install_test.sh ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR})
  add_test(NAME packaging.man_lint_test
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/packaging/man_lint_test.sh ${CMAKE_SOURCE_DIR}/doc/quorbel.1)
  set_tests_properties(packaging.deb_test packaging.install_test packaging.man_lint_test
    PROPERTIES TIMEOUT 600 SKIP_RETURN_CODE 77)
endif()
