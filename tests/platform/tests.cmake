korvala_test(tst_preferences SOURCES platform/tst_preferences.cpp LABELS platform)
