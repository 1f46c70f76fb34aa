# The package's windows read as a screen reader reads them: over AT-SPI, in
# a private D-Bus session on a private X server (Xvfb). Skipped, saying why,
# only where the accessibility bus cannot start.
find_program(XVFB_RUN xvfb-run)
find_program(DBUS_RUN_SESSION dbus-run-session)
if(XVFB_RUN AND DBUS_RUN_SESSION AND TARGET zeldlgs-cli)
  add_test(NAME a11y.screen_reader
    COMMAND ${DBUS_RUN_SESSION} -- ${XVFB_RUN} -a -s "-screen 0 1280x1024x24"
            /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/a11y/screen-reader.py
            $<TARGET_FILE:zeldlgs-cli> ${CMAKE_CURRENT_BINARY_DIR}/a11y-work)
  set_tests_properties(a11y.screen_reader PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77
    ENVIRONMENT "XDG_RUNTIME_DIR=${CMAKE_CURRENT_BINARY_DIR}/a11y-runtime;ASAN_OPTIONS=detect_leaks=0")
endif()
