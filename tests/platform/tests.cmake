korvala_test(tst_preferences SOURCES platform/tst_preferences.cpp LABELS platform)
korvala_test(tst_clock SOURCES platform/tst_clock.cpp LABELS platform)
