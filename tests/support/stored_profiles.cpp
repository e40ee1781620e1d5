/*
 * Writes and reads profile lists in a data folder through ProfileStore with the default
 * installation's scrambler, so tests can prepare stored profiles or check them.
 */
#include "support/stored_profiles.h"

#include "platform/install_settings.h"
#include "platform/preferences.h"

namespace korvala::test {

const AddressScrambler& defaultScrambler() {
    // The scrambler is built once, on the first call, from the default settings' key, and shared
    // by every later call.
    static const AddressScrambler scrambler(InstallSettings::defaults().scrambleKey);
    return scrambler;
}

void storeProfiles(const QString& dataDir, const QList<ProfileRecord>& profiles, const QString& active) {
    Preferences prefs(dataDir);
    ProfileStore store(prefs, defaultScrambler());
    store.write(profiles);
    if (!active.isEmpty())
        store.setActiveUrl(active);
    // flush writes the preferences out, so a context that opens the same folder afterwards finds
    // them.
    prefs.flush();
}

QList<ProfileRecord> readProfiles(Preferences& prefs) {
    return ProfileStore(prefs, defaultScrambler()).read().profiles;
}

} // namespace korvala::test
