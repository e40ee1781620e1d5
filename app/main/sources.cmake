target_sources(app PRIVATE main/entry.cpp)
