korvala_test(tst_controls SOURCES ui/tst_controls.cpp LABELS ui DISPLAY)
