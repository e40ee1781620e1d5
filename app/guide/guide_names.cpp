/*
 * Folds channel names into a key that ignores case, Turkish letters, punctuation and quality tags,
 * and uses that key to pair live playlist entries with guide channels. foldChannelName builds the
 * key one word at a time. GuideNameIndex::build maps each folded display name to its channel id.
 * matchGuideNames folds each live entry's guide name the same way and looks it up. Entries whose
 * tvgId the index already knows are never matched by name.
 */
#include "guide/guide_names.h"

#include <QStringView>

namespace korvala {

namespace {

bool isQualityWord(QStringView word) {
    static constexpr const char16_t* kWords[] = {u"sd",   u"hd",   u"fhd",   u"uhd",   u"qhd",  u"hq",
                                                 u"4k",   u"8k",   u"hevc",  u"h264",  u"h265", u"480p",
                                                 u"576p", u"720p", u"1080p", u"1080i", u"2160p"};
    // The longest quality words ("1080p", "2160p") have five characters, so a longer word skips
    // the table. The comparison is exact, which works because words arrive already lower-cased by
    // foldLetter.
    if (word.size() > 5)
        return false;
    for (const char16_t* w : kWords) {
        if (word == QStringView(w))
            return true;
    }
    return false;
}

// One character as _normalizeTurkish folds it.
char32_t foldLetter(char32_t cp) {
    // ASCII is lower-cased directly, without Qt's Unicode tables.
    if (cp < 0x80)
        return (cp >= 'A' && cp <= 'Z') ? cp + ('a' - 'A') : cp;
    // Lower-casing first lets the switch list only the small letters, e.g. 'Ş' becomes 'ş', then
    // 's'.
    cp = cp == U'İ' ? U'i' : QChar::toLower(cp);
    switch (cp) {
    case U'ı':
        return U'i';
    case U'ş':
        return U's';
    case U'ğ':
        return U'g';
    case U'ç':
        return U'c';
    case U'ö':
        return U'o';
    case U'ü':
        return U'u';
    default:
        return cp;
    }
}

bool isWordCharacter(char32_t cp) {
    // Upper-case ASCII never arrives here, since foldLetter ran first.
    if (cp < 0x80)
        return (cp >= 'a' && cp <= 'z') || (cp >= '0' && cp <= '9');
    // Any Unicode letter or number outside ASCII counts, so non-Latin names keep their letters.
    return QChar::isLetterOrNumber(cp);
}

} // namespace

QString foldChannelName(QStringView name) {
    // The words go into `out` one after another, with nothing between them;
    // a quality word is taken out again as soon as it ends.
    QString out;
    out.reserve(name.size());
    qsizetype wordStart = -1; // of the word being read
    qsizetype lastWord = -1;  // start of the last word kept
    const auto endWord = [&] {
        if (wordStart < 0)
            return;
        // Checks only the word just appended, from wordStart to the end. For "TRT Çocuk HD", "hd"
        // is appended and then cut again, leaving "trtcocuk".
        if (isQualityWord(QStringView(out).sliced(wordStart))) {
            out.truncate(wordStart);
        } else {
            // Only kept words move lastWord, so in "Show TV HD" the "hd" is dropped first and the
            // "tv" check still finds "tv" at 4, giving "show".
            lastWord = wordStart;
        }
        wordStart = -1;
    };
    const qsizetype n = name.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t cp = name[i].unicode();
        // A lone surrogate is not a letter or number, so it just separates words.
        if (QChar::isHighSurrogate(cp) && i + 1 < n && name[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(char16_t(cp), name[i + 1].unicode());
            ++i;
        }
        cp = foldLetter(cp);
        if (!isWordCharacter(cp)) {
            endWord();
            continue;
        }
        if (wordStart < 0)
            wordStart = out.size();
        if (QChar::requiresSurrogates(cp)) {
            out.append(QChar(QChar::highSurrogate(cp)));
            out.append(QChar(QChar::lowSurrogate(cp)));
        } else {
            out.append(QChar(char16_t(cp)));
        }
    }
    // The loop ends without a separator, so the final word is closed here.
    endWord();
    // "Show TV" is "Show" in many guides; "TV" alone stays a name.
    if (lastWord > 0 && QStringView(out).sliced(lastWord) == u"tv")
        out.truncate(lastWord);
    return out;
}

QString entryGuideName(const ChannelEntry& entry) {
    // An empty tvg-name falls back to the entry's title.
    const ChannelEntry::Utf8Text tvgName = entry.utf8(ChannelEntry::Field::TvgName);
    return tvgName.isEmpty() ? entry.name() : tvgName.toString();
}

GuideNameIndex GuideNameIndex::build(const QHash<QString, QStringList>& displayNames,
                                     QSet<QString> channelIds) {
    GuideNameIndex index;
    // knows() uses these ids on their own, so a channel with no display names still counts as
    // known by id.
    index.m_ids = std::move(channelIds);
    for (auto it = displayNames.begin(); it != displayNames.end(); ++it) {
        for (const QString& name : it.value()) {
            const QString folded = foldChannelName(name);
            // Names made only of quality words or punctuation fold to "" and are never indexed, so
            // channelFor("") finds nothing.
            if (folded.isEmpty())
                continue;
            // The first channel to claim a name keeps it, and repeats by that same channel change
            // nothing. A second channel blanks the name. After that the entry exists, so no later
            // channel can claim it again.
            auto found = index.m_byName.find(folded);
            if (found == index.m_byName.end())
                index.m_byName.insert(folded, it.key());
            else if (*found != it.key())
                found->clear(); // two channels: neither
        }
    }
    return index;
}

GuideNameMatch matchGuideNames(const QList<ChannelEntry>& entries, const GuideNameIndex& index) {
    GuideNameMatch match;
    // With no names, nothing can match, so the catalogue scan is skipped.
    if (index.size() == 0)
        return match;
    for (const ChannelEntry& entry : entries) {
        // Only live channels have programmes; films and episodes are most
        // of a large catalogue.
        if (!entry.utf8(ChannelEntry::Field::Type).equals("Live"))
            continue;
        const ChannelEntry::Utf8Text id = entry.utf8(ChannelEntry::Field::TvgId);
        // An id the guide lacks still falls through to the name match.
        if (!id.isEmpty() && index.knows(id.toString()))
            continue;
        const QString name = entryGuideName(entry);
        // Entries sharing a guide name give the same key, so each name is looked up once.
        if (match.contains(name))
            continue;
        // Shared (blanked) names and unknown names both return "", and neither is recorded.
        const QString channel = index.channelFor(foldChannelName(name));
        if (!channel.isEmpty())
            match.insert(name, channel);
    }
    return match;
}

} // namespace korvala
