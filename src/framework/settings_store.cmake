# The settings store and its "store" facility: no GTK, only files and JSON.
add_library(velmora_settings_store STATIC
  ${CMAKE_CURRENT_LIST_DIR}/settings_store_location.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settings_store_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settings_store.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settings_store_facility.cpp)
target_include_directories(velmora_settings_store PUBLIC
  ${CMAKE_CURRENT_LIST_DIR}/..       # "framework/..."
  ${CMAKE_CURRENT_LIST_DIR}/../..)   # "manifest/app_manifest.hpp" (the identity only)
target_link_libraries(velmora_settings_store PUBLIC velmora_runtime nlohmann_json::nlohmann_json)
