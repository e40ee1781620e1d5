// An application library that needs a DLL which is not shipped beside it:
// loading it fails the way a missing libmpv-2.dll or Qt DLL would.
#include <cstdint>

__declspec(dllimport) int korvala_missing_function();

extern "C" __declspec(dllexport) const void* korvala_engine_api(std::uint32_t) {
    return korvala_missing_function() ? nullptr : nullptr;
}
