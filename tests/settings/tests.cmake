korvala_test(tst_localisation SOURCES settings/tst_localisation.cpp LABELS settings)
