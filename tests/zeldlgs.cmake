# The command-line runner's tests run the real program and, for what the
# user does in its windows, the runner's Main in a child process of their own.
if(TARGET test_apps_zeldlgs AND TARGET zeldlgs-cli)
  find_package(nlohmann_json 3 REQUIRED)
  target_link_libraries(test_apps_zeldlgs PRIVATE zeldlgscli nlohmann_json::nlohmann_json)
  target_compile_definitions(test_apps_zeldlgs PRIVATE ZELDLGS_EXE="$<TARGET_FILE:zeldlgs-cli>")
  add_dependencies(test_apps_zeldlgs zeldlgs-cli)
endif()
