target_sources(app PRIVATE
  browse/dashboard_screen.h browse/dashboard_screen.cpp)
