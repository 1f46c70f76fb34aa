# The password form's Caps Lock warning once more on a real X server, where
# the lock state comes from the X keyboard (the test locks it with XKB).
find_package(X11)
if(X11_FOUND AND TARGET test_zeldlgs_access)
  target_link_libraries(test_zeldlgs_access PRIVATE X11::X11)
  target_compile_definitions(test_zeldlgs_access PRIVATE ZEL_TEST_X11=1)
  find_program(XVFB_RUN xvfb-run)
  if(XVFB_RUN)
    add_test(NAME xvfb.password_aids
      COMMAND ${XVFB_RUN} -a -s "-screen 0 1280x1024x24" $<TARGET_FILE:test_zeldlgs_access> --gtest_filter=PasswordAids.*)
    set_tests_properties(xvfb.password_aids PROPERTIES TIMEOUT 120 ENVIRONMENT "QT_QPA_PLATFORM=xcb")
  endif()
endif()
