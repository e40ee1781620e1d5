target_sources(app_core PRIVATE
  browse/continue_watching.h browse/continue_watching.cpp
  browse/recommendations.h browse/recommendations.cpp
  browse/poster_lookup.h browse/poster_lookup.cpp)
target_sources(app PRIVATE
  browse/dashboard_screen.h browse/dashboard_screen.cpp
  browse/watch_history_model.h browse/watch_history_model.cpp
  browse/main_content_screen.h browse/main_content_screen.cpp
  browse/main_content_continue.cpp
  browse/main_content_ratings.cpp
  browse/main_content_posters.cpp
  browse/main_content_organise.cpp
  browse/browser_models.h browse/browser_models.cpp
  browse/global_search_screen.h browse/global_search_screen.cpp
  browse/search_models.h browse/search_models.cpp
  browse/vod_download.h browse/vod_download.cpp
  browse/downloads_screen.h browse/downloads_screen.cpp
  browse/guide_grid_screen.h browse/guide_grid_screen.cpp)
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
  browse/OrganiseMenu.qml
  browse/LiveChannelItem.qml
  browse/PosterItem.qml
  browse/WatchMarks.qml
  browse/EpisodeView.qml
  browse/BrowserInfoPanel.qml
  browse/GlobalSearchView.qml
  browse/SearchResultRow.qml
  browse/DownloadsView.qml
  browse/GuideGridView.qml
  browse/RatingButtons.qml
  browse/ContinueWatchingRow.qml
  browse/ContinueCard.qml
  browse/ContinueCell.qml)
