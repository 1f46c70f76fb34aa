# The window core once more on a real X server (Xvfb, the xcb platform):
# what the offscreen platform hides — frames, activation, focus — shows here.
find_program(XVFB_RUN xvfb-run)
if(XVFB_RUN AND TARGET test_platform_forms)
  add_test(NAME xvfb.platform_forms
    COMMAND ${XVFB_RUN} -a -s "-screen 0 1280x1024x24" $<TARGET_FILE:test_platform_forms>)
  set_tests_properties(xvfb.platform_forms PROPERTIES TIMEOUT 300 ENVIRONMENT "QT_QPA_PLATFORM=xcb")
endif()
