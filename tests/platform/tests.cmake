korvala_test(tst_preferences SOURCES platform/tst_preferences.cpp LABELS platform)
korvala_test(tst_clock SOURCES platform/tst_clock.cpp LABELS platform)
korvala_test(tst_charset SOURCES platform/tst_charset.cpp LABELS platform)
korvala_test(tst_address_rule SOURCES platform/tst_address_rule.cpp LABELS platform)
