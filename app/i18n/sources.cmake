target_sources(app_core PRIVATE
  i18n/translations_table.h i18n/translations_table.cpp
  i18n/localisation.h i18n/localisation.cpp)
