# The package's files form a component of their own, left out of a plain
# `cmake --install` (which stages the installation files) and taken by CPack.
# The Debian package (bash scripts/package.sh; CPack's DEB generator): the
# programs in /usr/lib/quorvan-assistant/, quorvan-assistant and qstore on
# the PATH through links in /usr/bin, the shipped resource files and the
# package's version in /usr/share/quorvan-assistant/ (each user's data
# folder is filled from there by the assistant itself, at the first start
# and after each upgrade), a desktop entry and the icon. Everything the
# package holds is the install component "deb", so the flat installation
# files that `cmake --install` stages for the installation finisher stay out
# of it.
set(QA_PACKAGE_VERSION "${PROJECT_VERSION}" CACHE STRING "Version of the Debian package")
set(QA_PACKAGE_LIB lib/quorvan-assistant)
set(QA_PACKAGE_SHARE share/quorvan-assistant)

install(TARGETS quorvan-assistant qstore content_server controller_sim
        RUNTIME DESTINATION ${QA_PACKAGE_LIB} COMPONENT deb EXCLUDE_FROM_ALL)
install(DIRECTORY ${CMAKE_BINARY_DIR}/resources/rsc/ DESTINATION ${QA_PACKAGE_SHARE}/rsc COMPONENT deb EXCLUDE_FROM_ALL
        FILES_MATCHING PATTERN "*.rsc")
file(WRITE ${CMAKE_BINARY_DIR}/packaging/package-version.new "${QA_PACKAGE_VERSION}\n")
configure_file(${CMAKE_BINARY_DIR}/packaging/package-version.new ${CMAKE_BINARY_DIR}/packaging/package-version
               COPYONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/package-version DESTINATION ${QA_PACKAGE_SHARE} COMPONENT deb EXCLUDE_FROM_ALL)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/quorvan-assistant.desktop DESTINATION share/applications
        COMPONENT deb EXCLUDE_FROM_ALL)
install(FILES ${CMAKE_SOURCE_DIR}/resources/QvIcon.png DESTINATION share/icons/hicolor/48x48/apps
        RENAME quorvan-assistant.png COMPONENT deb EXCLUDE_FROM_ALL)
# /usr/bin links: the programs find their package's shared folder from
# their own real place, which the kernel reports through the link.
foreach(p quorvan-assistant qstore)
  file(CREATE_LINK ../lib/quorvan-assistant/${p} ${CMAKE_BINARY_DIR}/packaging/${p} SYMBOLIC)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/${p} DESTINATION bin COMPONENT deb EXCLUDE_FROM_ALL)
endforeach()
# Manual pages, compressed as Debian wants them.
foreach(p quorvan-assistant qstore)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/${p}.1.gz
    COMMAND gzip -n -9 -c ${CMAKE_SOURCE_DIR}/packaging/${p}.1 > ${CMAKE_BINARY_DIR}/packaging/${p}.1.gz
    DEPENDS ${CMAKE_SOURCE_DIR}/packaging/${p}.1)
  list(APPEND QA_PACKAGE_GENERATED ${CMAKE_BINARY_DIR}/packaging/${p}.1.gz)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/${p}.1.gz DESTINATION share/man/man1 COMPONENT deb EXCLUDE_FROM_ALL)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright DESTINATION share/doc/quorvan-assistant COMPONENT deb EXCLUDE_FROM_ALL)
install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.gz DESTINATION share/doc/quorvan-assistant COMPONENT deb EXCLUDE_FROM_ALL)
# The changelog Debian asks for, compressed as it wants it.
file(WRITE ${CMAKE_BINARY_DIR}/packaging/changelog
     "quorvan-assistant (${QA_PACKAGE_VERSION}) unstable; urgency=medium\n\n"
     "  * Package built from the project's own build.\n\n"
     " -- Tessaly Workshop Inc. <support@tessaly-workshop.example>  Tue, 15 Dec 2026 12:00:00 +0000\n")
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  COMMAND gzip -n -9 -c ${CMAKE_BINARY_DIR}/packaging/changelog > ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog)
add_custom_target(qa_package_files ALL DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.gz ${QA_PACKAGE_GENERATED})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvan-assistant)
set(CPACK_PACKAGE_VERSION ${QA_PACKAGE_VERSION})
set(CPACK_PACKAGE_VENDOR "Tessaly Workshop Inc.")
set(CPACK_PACKAGE_CONTACT "Tessaly Workshop Inc. <support@tessaly-workshop.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "PC companion of the Quorvan model-railway controller")
set(CPACK_PACKAGE_DESCRIPTION
    "Quorvan Assistant keeps a store of pictures, sounds, light effects and
accessory projects for the Quorvan handheld controller, sends them to the
controller over USB or to the controller simulator, fetches content from the
maker's server and edits light effects and accessory projects. The package
also holds qstore (the store tool), the content server and the controller
simulator.")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL deb)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_DEBIAN_FILE_NAME "quorvan-assistant_${QA_PACKAGE_VERSION}_amd64.deb")
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://tessaly-workshop.example/quorvan")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Fonts the dialogs of the window use are found at run time.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core")
include(CPack)
