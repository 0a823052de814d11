# The tray icon facility. The indicator library is loaded at run time, so
# neither it nor its headers are needed to build.
pkg_check_modules(TRAY_X11 REQUIRED IMPORTED_TARGET GLOBAL x11)

add_library(velmora_tray STATIC
  ${CMAKE_CURRENT_LIST_DIR}/tray.cpp
  ${CMAKE_CURRENT_LIST_DIR}/appindicator_library.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tray_icon_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tray_xembed_watch.cpp)
target_include_directories(velmora_tray PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(velmora_tray PRIVATE PkgConfig::GTK PkgConfig::TRAY_X11 ${CMAKE_DL_LIBS})
