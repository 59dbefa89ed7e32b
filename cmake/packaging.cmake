# Installation and the Debian package (cpack -G DEB in the build folder):
# the application, the bench service with its systemd units (user and system),
# the simulated supply, the recording tool, a desktop entry with its icon,
# and the README with its docs/ pages. Installed, the program keeps its store in the user's data
# folder, since its own folder is not writable.
include(GNUInstallDirs)

install(TARGETS krn-control krn-benchd krn-supply-sim krn-record RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/packaging/krn-control.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/krn-control.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/systemd/user/krn-bench.service DESTINATION lib/systemd/user)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/systemd/system/krn-bench.service DESTINATION lib/systemd/system)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/krn-control)
# The README's links point into docs/, so the pages keep that folder.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/krn-control/docs)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME krn-control)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Control and data logging of programmable DC power supplies")
set(CPACK_PACKAGE_DESCRIPTION
    "KRN Control drives programmable switching DC power supplies over a serial port or UDP: live readout, setpoints, limits, presets, waveforms, timed step programs and logs, for one supply or up to 32. Includes krn-benchd, the bench as a systemd service, and krn-supply-sim, a simulated supply.")
set(CPACK_PACKAGE_CONTACT "KRN Control developers <krn-control@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
# The library packages the programs need, found by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Recording into PostgreSQL (--record-url) needs Qt SQL's PostgreSQL driver.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS libqt6sql6-psql)
include(CPack)
