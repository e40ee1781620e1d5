korvala_test(tst_controls SOURCES ui/tst_controls.cpp LABELS ui DISPLAY)

# qmllint over every QML file of the module, with the module's own types
# (<build>/qml/Korvala) and Qt's: the app_qmllint target that qt_add_qml_module
# generates runs it. Any warning fails the test.
add_test(NAME qmllint COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target app_qmllint --parallel 1)
set_tests_properties(qmllint PROPERTIES LABELS "ui;lint" TIMEOUT 300)
korvala_test(tst_now_next SOURCES ui/tst_now_next.cpp LABELS ui guide)
