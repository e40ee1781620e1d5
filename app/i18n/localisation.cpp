/*
 * Looks up interface texts in the built-in translation table. A hash built on first use maps each
 * key to its row index, and the language code picks one of that row's tr, en or de columns. The
 * object holds only the current code, which t passes to the static lookup; a key missing from the
 * table comes back unchanged.
 */
#include "i18n/localisation.h"

#include "i18n/translations_table.h"

#include <QHash>

namespace korvala {

namespace {

// Built once, on first call. If a key appears twice, insert overwrites it, so the later row's
// index wins.
const QHash<QString, int>& keyIndex() {
    static const QHash<QString, int> index = [] {
        QHash<QString, int> h;
        h.reserve(int(kTranslationRows.size()));
        for (int i = 0; i < int(kTranslationRows.size()); ++i)
            h.insert(QString::fromUtf16(kTranslationRows[i].key), i);
        return h;
    }();
    return index;
}

// Codes match exactly, so "TR" or "en-GB" give null here.
const char16_t* column(const TranslationRow& row, QStringView language) {
    if (language == u"tr")
        return row.tr;
    if (language == u"en")
        return row.en;
    if (language == u"de")
        return row.de;
    return nullptr;
}

} // namespace

Localisation::Localisation(QObject* parent) : QObject(parent) {}

// Returning early keeps appLanguageChanged from firing when nothing changed.
void Localisation::setAppLanguage(const QString& code) {
    if (code == m_language)
        return;
    m_language = code;
    emit appLanguageChanged();
}

QString Localisation::t(const QString& key) const {
    return lookup(m_language, key);
}

QString Localisation::lookup(const QString& language, const QString& key) {
    const auto it = keyIndex().constFind(key);
    if (it == keyIndex().cend())
        return key;
    const TranslationRow& row = kTranslationRows[size_t(*it)];
    // Every row holds all three languages, so an unknown code falls to English.
    if (const char16_t* text = column(row, language))
        return QString::fromUtf16(text);
    return QString::fromUtf16(row.en);
}

// In table order, with any duplicate keys listed as often as they appear.
QStringList Localisation::keys() {
    QStringList out;
    for (const TranslationRow& row : kTranslationRows)
        out << QString::fromUtf16(row.key);
    return out;
}

} // namespace korvala
