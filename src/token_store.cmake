# The access token in the desktop's secret store (libsecret; no GTK).
add_library(velmora_token_store STATIC ${CMAKE_CURRENT_LIST_DIR}/token_store.cpp)
target_include_directories(velmora_token_store PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(velmora_token_store PUBLIC PkgConfig::LIBSECRET)
