/*
 * Numbers the live channels of a catalogue and looks them up both ways. assign walks the entries
 * once: with List numbering, a live entry whose tvg-chno parses and is still free gets that
 * number. Every other live entry is queued, and the queue is then numbered upward from the highest
 * number taken, in catalogue order. A second table maps each numbered entry's address to its
 * number, which numberOf reads, while indexOf reads the first table. The two text functions turn
 * the stored numbering choice into the enum and back.
 */
#include "catalogue/channel_numbers.h"

#include "catalogue/content_type.h"

namespace korvala {

namespace {

// A whole number from 1 to kMaxNumber, written in ASCII digits (leading zeros
// allowed); 0 otherwise.
int parseNumber(const QString& text) {
    const QString t = text.trimmed();
    // At most nine digits keeps value * 10 + digit within int (999,999,999 at most), so the range
    // check below sees the true value.
    if (t.isEmpty() || t.size() > 9)
        return 0;
    int value = 0;
    for (QChar c : t) {
        if (c < u'0' || c > u'9')
            return 0;
        // "042" builds 0, 4, 42, so leading zeros are harmless.
        value = value * 10 + (c.unicode() - u'0');
    }
    return value >= 1 && value <= ChannelNumbers::kMaxNumber ? value : 0;
}

} // namespace

ChannelNumbering channelNumberingFromText(const QString& text) {
    return text == u"order" ? ChannelNumbering::Order : ChannelNumbering::List;
}

QString channelNumberingText(ChannelNumbering numbering) {
    return numbering == ChannelNumbering::Order ? QStringLiteral("order") : QStringLiteral("list");
}

ChannelNumbers ChannelNumbers::assign(const QList<ChannelEntry>& channels, ChannelNumbering numbering) {
    ChannelNumbers result;
    const QByteArray live = typeLive().toUtf8();
    const QString chnoKey = QString::fromLatin1(kTvgChnoField);
    QList<qsizetype> unnumbered;
    int highest = 0;
    for (qsizetype i = 0; i < channels.size(); ++i) {
        const ChannelEntry& entry = channels[i];
        if (!entry.utf8(ChannelEntry::Field::Type).equals(live))
            continue;
        // With Order numbering, wanted is always 0, so every live entry is queued and numbered
        // from 1 in list order.
        const int wanted = numbering == ChannelNumbering::List ? parseNumber(entry.value(chnoKey)) : 0;
        // A second entry asking for a taken number is queued like one with no number.
        if (wanted > 0 && !result.m_byNumber.contains(wanted)) {
            result.m_byNumber.insert(wanted, i);
            highest = std::max(highest, wanted);
        } else {
            unnumbered.append(i);
        }
    }
    // Entries with tvg-chno 5, none and 3 give 5 and 3 first, then 6 to the middle one.
    int next = highest;
    for (qsizetype i : unnumbered) {
        // Queued entries past kMaxNumber get no number: numberOf gives 0 for them and size()
        // leaves them out.
        if (next >= kMaxNumber)
            break;
        result.m_byNumber.insert(++next, i);
    }
    result.m_byUrl.reserve(result.m_byNumber.size());
    // The hash yields numbers in no set order, so the check compares catalogue positions: an
    // address seen twice keeps the number of its lower index.
    for (auto it = result.m_byNumber.cbegin(); it != result.m_byNumber.cend(); ++it) {
        const QString url = channels[it.value()].url();
        const auto known = result.m_byUrl.constFind(url);
        // An address listed twice keeps the number of its first listing.
        if (known == result.m_byUrl.cend() || result.m_byNumber.value(*known) > it.value())
            result.m_byUrl.insert(url, it.key());
    }
    return result;
}

std::optional<qsizetype> ChannelNumbers::indexOf(int number) const {
    const auto it = m_byNumber.constFind(number);
    if (it == m_byNumber.cend())
        return std::nullopt;
    return *it;
}

} // namespace korvala
