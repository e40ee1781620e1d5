#pragma once

#include "platform/preference_keys.h"
#include "platform/preferences.h"

namespace korvala {

// The user's two playback switches. A missing value means on; anything
// stored that is not a boolean counts as missing.
struct PlayerSwitches {
    bool hardwareAccel = true; // "hardware_accel": hardware video decoding
    bool autoPlay = true;      // "auto_play": play as soon as a stream opens; off opens it paused

    static PlayerSwitches read(const Preferences& prefs) {
        return {prefs.boolOr(QLatin1String(keys::kHardwareAccel), true),
                prefs.boolOr(QLatin1String(keys::kAutoPlay), true)};
    }
};

} // namespace korvala
