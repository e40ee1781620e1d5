korvala_test(tst_localisation SOURCES i18n/tst_localisation.cpp LABELS i18n)
