# A program outside the tree builds against the installed package with
# find_package(zeldlgs) and runs a password dialog.
add_test(NAME packaging.find_package
  COMMAND ${CMAKE_COMMAND}
    -DBUILD_DIR=${PROJECT_BINARY_DIR}
    -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/packaging
    -DOUTSIDE_SRC=${CMAKE_CURRENT_SOURCE_DIR}/packaging/outside
    -DREADME=${PROJECT_SOURCE_DIR}/README.md
    "-DCXX_FLAGS=${CMAKE_CXX_FLAGS}"
    "-DLINK_FLAGS=${CMAKE_EXE_LINKER_FLAGS}"
    -P ${CMAKE_CURRENT_SOURCE_DIR}/packaging/run.cmake)
set_tests_properties(packaging.find_package PROPERTIES TIMEOUT 600 ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
