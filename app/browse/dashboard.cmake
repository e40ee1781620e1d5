target_sources(app PRIVATE
  browse/dashboard_screen.h browse/dashboard_screen.cpp)
qt_target_qml_sources(app QML_FILES
  browse/DashboardView.qml
  browse/DashboardLoadingView.qml
  browse/DashboardErrorView.qml
  browse/DashboardMainView.qml
  browse/BigTile.qml
  browse/WatchHistoryItem.qml
  browse/LoadChip.qml)
# The program's mark, shared with the other screens.
qt_target_qml_sources(app QML_FILES main/AppLogo.qml)
