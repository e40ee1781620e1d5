#pragma once

#include <QByteArray>
#include <QString>

namespace korvala {

// Settings of the installation rather than of the user. Built-in defaults,
// overridable from "korvala-install.ini" beside the program (or the file named
// by KORVALA_INSTALL_SETTINGS):
//
//   [install]
//   scramble_key=<8 bytes as 16 hex digits>
//   tmdb_api_key=<key>
//   tmdb_api_url=<address of the poster search, without "/3/...">
//   tmdb_image_url=<address of the poster images, without "/t/p/...">
//   qr_challenge_word=<word>
//
// None of these values is ever logged.
struct InstallSettings {
    QByteArray scrambleKey; // exactly 8 bytes
    QString tmdbApiKey;     // empty: no poster look-ups
    QString tmdbApiUrl;
    QString tmdbImageUrl;
    QString qrChallengeWord; // 7 ASCII letters; the phone set-up page carries it

    // Exactly 7 ASCII letters: anything else is not taken from the file.
    static bool isChallengeWord(const QString& word);

    static InstallSettings defaults();
    // Defaults overlaid with the settings file; a bad value keeps its default.
    static InstallSettings load(const QString& programDir);
};

} // namespace korvala
