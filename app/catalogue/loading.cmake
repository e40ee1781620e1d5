target_sources(app_core PRIVATE
  catalogue/catalogue_loader.h catalogue/catalogue_loader.cpp
  catalogue/xtream_client.h catalogue/xtream_client.cpp)
