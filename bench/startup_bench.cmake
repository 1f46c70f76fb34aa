# The start-up benchmark: the programs it starts beside zeldlgs. The bare Qt
# baseline goes to a folder of its own, so that run-bench.sh does not take it
# for a benchmark.
find_package(X11 REQUIRED)
add_executable(startup_bench_qt startup_bench_qt.cpp)
target_link_libraries(startup_bench_qt PRIVATE Qt6::Widgets)
set_target_properties(startup_bench_qt PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/startup_bench_programs)
zel_warnings(startup_bench_qt)
target_link_libraries(startup_bench PRIVATE X11::X11)
target_compile_definitions(startup_bench PRIVATE STARTUP_QT_EXE="$<TARGET_FILE:startup_bench_qt>")
add_dependencies(startup_bench startup_bench_qt)
if(TARGET zeldlgs-cli)
  target_compile_definitions(startup_bench PRIVATE ZELDLGS_EXE="$<TARGET_FILE:zeldlgs-cli>")
  add_dependencies(startup_bench zeldlgs-cli)
endif()
