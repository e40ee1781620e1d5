target_sources(app_core PRIVATE
  session/profile_session.h session/profile_session.cpp)
