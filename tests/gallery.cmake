# The gallery's tests run the real program, so they need it built; and the
# program runs once more under Xvfb (platform xcb), where offscreen hides
# what a real X server does.
if(TARGET test_apps_gallery AND TARGET gallery)
  target_link_libraries(test_apps_gallery PRIVATE gallerycore)
  target_compile_definitions(test_apps_gallery PRIVATE GALLERY_EXE="$<TARGET_FILE:gallery>")
  add_dependencies(test_apps_gallery gallery)

  find_program(XVFB_RUN xvfb-run)
  if(XVFB_RUN)
    add_test(NAME gallery_tour_xvfb
      COMMAND ${CMAKE_COMMAND} -E env --unset=QT_QPA_PLATFORM XDG_DATA_HOME=${CMAKE_CURRENT_BINARY_DIR}/gallery-xvfb-data
              ${XVFB_RUN} -a $<TARGET_FILE:gallery> --screenshots ${CMAKE_CURRENT_BINARY_DIR}/gallery-xvfb)
    set_tests_properties(gallery_tour_xvfb PROPERTIES TIMEOUT 120)
  endif()
endif()
