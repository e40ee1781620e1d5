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
//   qr_challenge_word=<word>
//
// None of these values is ever logged.
struct InstallSettings {
    QByteArray scrambleKey; // exactly 8 bytes
    QString tmdbApiKey;
    QString qrChallengeWord; // 7 ASCII letters; the phone set-up page carries it

    // Exactly 7 ASCII letters: anything else is not taken from the file.
    static bool isChallengeWord(const QString& word);

    static InstallSettings defaults();
    // Defaults overlaid with the settings file; a bad value keeps its default.
    static InstallSettings load(const QString& programDir);
};

} // namespace korvala
