/*
 * Builds the installation settings from built-in defaults and then overlays the "install" group of
 * an INI file, taken from KORVALA_INSTALL_SETTINGS or else found beside the program. Each value
 * from the file is checked before it replaces its default. A missing key keeps its default without
 * a word. A present but bad value also keeps its default, and the log line names only the key,
 * never its value.
 */
#include "platform/install_settings.h"

#include "platform/log.h"

#include <QFile>
#include <QSettings>
#include <QUrl>

#include <algorithm>

namespace korvala {

// Compares QChar ranges rather than calling isLetter, so non-ASCII letters such as "ı" or "ä" fail
// even in a 7-character word.
bool InstallSettings::isChallengeWord(const QString& word) {
    if (word.size() != 7)
        return false;
    return std::all_of(word.begin(), word.end(), [](QChar c) {
        return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
               (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
    });
}

InstallSettings InstallSettings::defaults() {
    InstallSettings s;
    s.scrambleKey = QByteArray::fromHex("4b7652a13de80f59");
    s.tmdbApiKey = QString();
    s.tmdbApiUrl = QStringLiteral("https://api.themoviedb.org");
    s.tmdbImageUrl = QStringLiteral("https://image.tmdb.org");
    s.qrChallengeWord = QStringLiteral("korvala");
    return s;
}

InstallSettings InstallSettings::load(const QString& programDir) {
    InstallSettings s = defaults();
    QString path = QString::fromLocal8Bit(qgetenv("KORVALA_INSTALL_SETTINGS"));
    if (path.isEmpty())
        path = programDir + QStringLiteral("/korvala-install.ini");
    if (!QFile::exists(path))
        return s;
    QSettings ini(path, QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("install"));
    const QString keyHex = ini.value(QStringLiteral("scramble_key")).toString().trimmed();
    // An empty or missing scramble_key keeps the default silently; only non-empty text is checked.
    if (!keyHex.isEmpty()) {
        const QByteArray key = QByteArray::fromHex(keyHex.toLatin1());
        // fromHex skips characters that are not hex digits, so the size test alone would pass
        // "12:34:..."-style text; converting back and comparing with the lowercased input accepts
        // exactly 16 hex digits and nothing else.
        if (key.size() == 8 && key.toHex() == keyHex.toLower().toLatin1())
            s.scrambleKey = key;
        else
            logLine(QStringLiteral("[Install]"),
                    QStringLiteral("scramble_key 16 onaltılık hane olmalı; varsayılan kullanılıyor"));
    }
    // Checks for presence rather than for empty text, so a key that is written but empty is still
    // taken and turns poster look-ups off.
    if (ini.contains(QStringLiteral("tmdb_api_key")))
        s.tmdbApiKey = ini.value(QStringLiteral("tmdb_api_key")).toString().trimmed();
    for (auto [name, value] :
         {std::pair{"tmdb_api_url", &s.tmdbApiUrl}, std::pair{"tmdb_image_url", &s.tmdbImageUrl}}) {
        const QString address = ini.value(QLatin1String(name)).toString().trimmed();
        const QUrl url(address, QUrl::StrictMode);
        // Strict parsing plus an http or https scheme and a non-empty host; a value missing any of
        // these is refused.
        if (url.isValid() &&
            (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) &&
            !url.host().isEmpty())
            *value = address.endsWith(QLatin1Char('/')) ? address.chopped(1) : address;
        else if (!address.isEmpty())
            logLine(
                QStringLiteral("[Install]"),
                QStringLiteral("%1 bir web adresi olmalı; varsayılan kullanılıyor").arg(QLatin1String(name)));
    }
    const QString word = ini.value(QStringLiteral("qr_challenge_word")).toString().trimmed();
    if (isChallengeWord(word))
        s.qrChallengeWord = word;
    else if (!word.isEmpty())
        logLine(QStringLiteral("[Install]"),
                QStringLiteral("qr_challenge_word 7 ASCII harf olmalı; varsayılan kullanılıyor"));
    return s;
}

} // namespace korvala
