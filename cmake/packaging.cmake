# Installation and the Debian package (cpack -G DEB in the build folder):
# the application, the bench service with its systemd units (user and system),
# the simulated supply, the recording tool, a desktop entry with its icon,
# the README with its docs/ pages, the man pages, the copyright file and the
# changelog. Installed, the program keeps its store in the user's data
# folder, since its own folder is not writable.
include(GNUInstallDirs)

set(KRN_PROGRAMS krn-control krn-benchd krn-supply-sim krn-record)
install(TARGETS ${KRN_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Debian's hardening for the installed programs: immediate binding with a
# read-only relocation table, and fortified libc calls with the stack
# protector in the programs' own sources. (Set globally, they would rebuild
# every library; the programs link them statically.)
foreach(program ${KRN_PROGRAMS})
  target_link_options(${program} PRIVATE -Wl,-z,relro -Wl,-z,now)
  if(NOT KRN_SANITIZE AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
    target_compile_definitions(${program} PRIVATE _FORTIFY_SOURCE=2)
    target_compile_options(${program} PRIVATE -fstack-protector-strong)
  endif()
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/packaging/krn-control.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/krn-control.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/systemd/user/krn-bench.service DESTINATION lib/systemd/user)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/systemd/system/krn-bench.service DESTINATION lib/systemd/system)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/krn-control)
# The README's links point into docs/, so the pages keep that folder.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/krn-control/docs)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/debian/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/krn-control)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/debian/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME krn-control)

# The changelog and the man pages, compressed as Debian wants them (gzip -9n:
# no name or time inside, so the package builds the same twice).
find_program(KRN_GZIP gzip REQUIRED)
set(krn_doc_build ${CMAKE_BINARY_DIR}/packaging)
configure_file(${CMAKE_SOURCE_DIR}/packaging/debian/changelog.in ${krn_doc_build}/changelog @ONLY)
add_custom_command(OUTPUT ${krn_doc_build}/changelog.gz
                   COMMAND ${KRN_GZIP} -9nf -k ${krn_doc_build}/changelog
                   DEPENDS ${krn_doc_build}/changelog VERBATIM)
set(krn_doc_outputs ${krn_doc_build}/changelog.gz)
install(FILES ${krn_doc_build}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/krn-control)

# The man pages are the programs' --help (one table per program, see
# common/command_line.h), made by help2man. Sanitizer builds skip them: a
# leak report at exit would fail the build.
find_program(KRN_HELP2MAN help2man)
set(krn_man_names
    "krn-control=control and log programmable DC power supplies"
    "krn-benchd=run a bench of programmable DC power supplies as a service"
    "krn-record=look at, check and export the recording of a bench"
    "krn-supply-sim=simulated programmable DC power supplies")
if(KRN_HELP2MAN AND NOT KRN_SANITIZE)
  foreach(entry ${krn_man_names})
    string(REGEX REPLACE "=.*" "" program "${entry}")
    string(REGEX REPLACE "^[^=]*=" "" summary "${entry}")
    add_custom_command(OUTPUT ${krn_doc_build}/${program}.1.gz
                       COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
                               ${KRN_HELP2MAN} --no-info --section=1 --source=KRN\ Control
                               --name=${summary} --output=${krn_doc_build}/${program}.1 $<TARGET_FILE:${program}>
                       COMMAND ${KRN_GZIP} -9nf ${krn_doc_build}/${program}.1
                       DEPENDS ${program} VERBATIM)
    list(APPEND krn_doc_outputs ${krn_doc_build}/${program}.1.gz)
    install(FILES ${krn_doc_build}/${program}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endforeach()
elseif(NOT KRN_SANITIZE)
  message(WARNING "help2man not found: the package will have no man pages (tools/ensure_packages.sh installs it)")
endif()
add_custom_target(krn_package_docs ALL DEPENDS ${krn_doc_outputs})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME krn-control)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Control and data logging of programmable DC power supplies")
# Lines of at most 80 characters; "." alone is an empty line.
# (CPack puts the summary above it.)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "KRN Control drives programmable switching DC power supplies over a serial
port or UDP: live readout, setpoints, limits, presets, waveforms, timed step
programs and logs, for one supply or up to 32, with every reading recorded,
a history window, alarms, a command server and MQTT.
.
The package includes krn-benchd, the bench as a systemd service, krn-record,
which checks and exports recordings, and krn-supply-sim, a simulated supply.")
set(CPACK_PACKAGE_CONTACT "KRN Control developers <krn-control@example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
# The library packages the programs need, found by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The web server's charts use Chart.js from its package's files.
set(CPACK_DEBIAN_PACKAGE_DEPENDS libjs-chart.js)
# Recording into PostgreSQL (--record-url) needs Qt SQL's PostgreSQL driver.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS libqt6sql6-psql)
include(CPack)
