target_sources(app PRIVATE
  shell/engine_api.cpp
  shell/application.h shell/application.cpp
  shell/demo_source.h shell/demo_source.cpp
  shell/shell_routes.h shell/shell_routes.cpp)
# --demo starts the local lab from the source tree (KORVALA_LAB_SCRIPT overrides it).
set_source_files_properties(shell/demo_source.cpp PROPERTIES
  COMPILE_DEFINITIONS "KORVALA_LAB_SCRIPT=\"${CMAKE_SOURCE_DIR}/tools/lab/lab.py\"")
qt_target_qml_sources(app QML_FILES
  shell/Main.qml
  shell/DialogLayer.qml
  shell/SnackBarHost.qml)
