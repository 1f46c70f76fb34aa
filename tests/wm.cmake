# What only a window manager shows (transient parents, stacking, focus
# between windows, frame sizes): the tests of platform/wm on a private X
# server with openbox, both started by with-wm.sh for the run.
if(TARGET test_platform_wm)
  add_test(NAME wm.platform_wm
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/platform/wm/with-wm.sh $<TARGET_FILE:test_platform_wm>)
  set_tests_properties(wm.platform_wm PROPERTIES TIMEOUT 300)
endif()
