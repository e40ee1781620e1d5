// Built only to be left out: see needs_missing.cpp.
__declspec(dllexport) int korvala_missing_function() {
    return 0;
}
