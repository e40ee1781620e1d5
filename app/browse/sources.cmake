target_sources(app PRIVATE
  browse/dashboard_screen.h browse/dashboard_screen.cpp
  browse/watch_history_model.h browse/watch_history_model.cpp
  browse/main_content_screen.h browse/main_content_screen.cpp
  browse/browser_models.h browse/browser_models.cpp
  browse/global_search_screen.h browse/global_search_screen.cpp
  browse/search_models.h browse/search_models.cpp
  browse/vod_download.h browse/vod_download.cpp)
qt_target_qml_sources(app QML_FILES
  browse/DashboardView.qml
  browse/DashboardLoadingView.qml
  browse/DashboardErrorView.qml
  browse/DashboardMainView.qml
  browse/BigTile.qml
  browse/WatchHistoryItem.qml
  browse/LoadChip.qml
  browse/MainContentView.qml
  browse/CategoryItem.qml
  browse/LiveChannelItem.qml
  browse/PosterItem.qml
  browse/EpisodeView.qml
  browse/BrowserInfoPanel.qml
  browse/GlobalSearchView.qml
  browse/SearchResultRow.qml
  browse/DownloadDialog.qml)
