#pragma once

#include "platform/address_scrambler.h"
#include "profiles/profile_store.h"

#include <QList>
#include <QString>

namespace korvala::test {

// The scrambler of the default installation settings.
const AddressScrambler& defaultScrambler();

// Stores profiles (and the active address when given) in a data folder
// before a context reads it.
void storeProfiles(const QString& dataDir, const QList<ProfileRecord>& profiles, const QString& active = {});
// The stored profiles of a data folder, read back.
QList<ProfileRecord> readProfiles(Preferences& prefs);

} // namespace korvala::test
