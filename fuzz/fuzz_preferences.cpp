// The preferences file and the lists stored in it. The first input byte
// chooses: odd, the rest is the whole file; even, the rest is the text of
// every stored list in an otherwise sound file. Whatever the bytes, reading
// never fails: a file that does not parse is moved aside whole, a damaged
// list is kept aside before it is written over, and what was written reads
// back as written.
#include "fuzz_support.h"

#include "browse/continue_watching.h"
#include "browse/poster_lookup.h"
#include "browse/recommendations.h"
#include "platform/address_scrambler.h"
#include "platform/player_switches.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"
#include "playback/favourites.h"
#include "playback/watch_history.h"
#include "profiles/profile_store.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <memory>

using namespace korvala;

namespace {

// The one folder for the whole run, made in LLVMFuzzerInitialize; folder() dereferences it, so
// nothing may call it before that.
std::unique_ptr<QTemporaryDir> g_folder;

QString folder() {
    return g_folder->path();
}

// Removes every file, hidden ones included, so a copy kept aside by an earlier input cannot make
// hasKeptAside true for this one.
void clearFolder() {
    QDir dir(folder());
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden))
        dir.remove(name);
}

// Empty when the file cannot be opened.
QByteArray fileText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Aborts the run when the file is not written whole, since the preferences would then be read from
// bytes other than the input's.
void writeFile(const QByteArray& bytes) {
    QFile file(folder() + QStringLiteral("/preferences.json"));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        fuzz::fail("cannot write the preferences file", __FILE__, __LINE__);
}

// Looks for a copy named after the label with the .unreadable- suffix, whatever follows it.
bool hasKeptAside(const QString& label) {
    return !QDir(folder()).entryList({label + QStringLiteral(".unreadable-*")}, QDir::Files).isEmpty();
}

// Calls every reader on every key and discards the results: a crash is the failure, and the only
// value checked is each continue-watching item's progress staying within 0 to 1.
void readEverything(const Preferences& prefs, const AddressScrambler& scrambler) {
    for (const QString& key : prefs.keys()) {
        (void)prefs.getString(key);
        (void)prefs.getStringList(key);
        (void)prefs.getInt(key);
        (void)prefs.getBool(key);
    }
    (void)PlayerSwitches::read(prefs);
    (void)readVodRatings(prefs);
    (void)PosterCache::fromStored(prefs.stringOr(QString::fromLatin1(keys::kPosterCache))).toStored();
    for (const QJsonObject& record : readWatchHistory(prefs))
        (void)resumePosition(prefs, recordHash(record, scrambler));
    for (const BrowseMode mode : {BrowseMode::Movie, BrowseMode::Series}) {
        for (const ContinueItem& item : readContinueWatching(prefs, scrambler, mode)) {
            FUZZ_CHECK(item.progress() >= 0 && item.progress() <= 1);
            (void)item.toEntry();
            (void)item.label();
        }
    }
}

// Reads each stored list, writes it back and checks that it reads as written.
void roundTrips(Preferences& prefs, const AddressScrambler& scrambler) {
    ProfileStore store(prefs, scrambler);
    const ProfileList profiles = store.read();
    (void)store.activeUrl();
    // A profile list read as unreadable must already have a copy aside before the write below
    // overwrites it.
    if (profiles.unreadable)
        FUZZ_CHECK(hasKeptAside(QString::fromLatin1(keys::kProfiles)));
    for (const ProfileRecord& profile : profiles.profiles) {
        (void)_profileColor(profile);
        (void)_profileIcon(profile);
    }
    FUZZ_CHECK(store.write(profiles.profiles));
    FUZZ_CHECK(store.read().profiles == profiles.profiles);

    const StoredFavourites favourites = readFavourites(prefs);
    writeFavourites(prefs, favourites.entries);
    // The write has happened by now, so a damaged list's copy aside must have been made first.
    if (favourites.damaged)
        FUZZ_CHECK(hasKeptAside(QString::fromLatin1(keys::kFavourites)));
    // After the write the list reads undamaged, with as many entries as were read.
    const StoredFavourites again = readFavourites(prefs);
    FUZZ_CHECK(!again.damaged);
    FUZZ_CHECK(again.entries.size() == favourites.entries.size());

    const ChannelEntry film{{ChannelEntry::Field::Name, QStringLiteral("Film")},
                            {ChannelEntry::Field::Url, QStringLiteral("http://127.0.0.1/movie/a/b/1.mp4")},
                            {ChannelEntry::Field::Type, QStringLiteral("Movie")}};
    // 120 s of 3600 saved; when it is stored, the first history record is expected to be this one
    // and to resume at 120.
    if (_savePosition(prefs, scrambler, film, 120, 3600)) {
        const QList<QJsonObject> history = readWatchHistory(prefs);
        FUZZ_CHECK(!history.isEmpty() && history.size() <= kWatchHistoryLimit);
        FUZZ_CHECK(resumePosition(prefs, recordHash(history.first(), scrambler)) == 120);
    }
    // Takes the film out again.
    removeFromWatchHistory(prefs, scrambler, film.url());

    VodRatings ratings = readVodRatings(prefs);
    ratings = toggledVodRating(ratings, QStringLiteral("Film"), QString::fromLatin1(kLike));
    writeVodRatings(prefs, ratings);
    FUZZ_CHECK(readVodRatings(prefs) == ratings);
    // The flush must succeed, or the reread below would not see what was written.
    FUZZ_CHECK(prefs.flush());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::setUp();
    g_folder = std::make_unique<QTemporaryDir>();
    if (!g_folder->isValid())
        fuzz::fail("no temporary folder", __FILE__, __LINE__);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Without a first byte there is no choice to make.
    if (size == 0)
        return 0;
    clearFolder();
    const QByteArray rest(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    const bool wholeFile = data[0] & 1;
    if (wholeFile) {
        writeFile(rest);
    } else {
        // Malformed UTF-8 in the rest becomes replacement characters, so every list key holds the
        // same valid text.
        const QString text = QString::fromUtf8(rest);
        QJsonObject values;
        for (const char* key : {keys::kProfiles, keys::kWatchHistory, keys::kFavourites, keys::kVodRatings,
                                keys::kPosterCache, keys::kActiveProfileUrl})
            values.insert(QLatin1String(key), text);
        // getInt in readEverything meets these two extreme numbers.
        values.insert(QStringLiteral("pos_1"), 1e300);
        values.insert(QStringLiteral("pos_1_dur"), -1e19);
        writeFile(QJsonDocument(values).toJson());
    }

    const AddressScrambler scrambler(QByteArrayLiteral("k0rV@la!"));
    {
        // Scoped so this object is destroyed before the second one opens the folder.
        Preferences prefs(folder());
        // Only the odd mode can move a file aside, since the even mode always writes sound JSON;
        // the copy holds exactly the input, and nothing is loaded.
        if (!prefs.movedAsidePath().isEmpty()) {
            FUZZ_CHECK(wholeFile);
            FUZZ_CHECK(fileText(prefs.movedAsidePath()) == rest);
            FUZZ_CHECK(prefs.keys().isEmpty());
        }
        readEverything(prefs, scrambler);
        roundTrips(prefs, scrambler);
    }
    // What was written reads back as a sound file.
    Preferences reread(folder());
    FUZZ_CHECK(reread.movedAsidePath().isEmpty());
    readEverything(reread, scrambler);
    return 0;
}
