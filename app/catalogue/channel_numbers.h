#pragma once

#include "catalogue/channel_entry.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace korvala {

// Where live channels get their numbers: the list's own `tvg-chno` (entries
// without a usable one follow the highest number, in the list's order), or
// the list's order alone. Stored as "list" or "order" (keys::kChannelNumbers);
// anything else reads as "list".
enum class ChannelNumbering { List, Order };
ChannelNumbering channelNumberingFromText(const QString& text);
QString channelNumberingText(ChannelNumbering numbering);

// The numbers of a catalogue's live channels. Numbers go to every live
// entry, hidden ones included, so a channel keeps its number when the user
// hides or shows another. A `tvg-chno` that is not a whole number from 1 to
// kMaxNumber, or that an earlier channel already took, counts as missing.
class ChannelNumbers {
public:
    static constexpr int kMaxNumber = 99'999;

    ChannelNumbers() = default;
    static ChannelNumbers assign(const QList<ChannelEntry>& channels, ChannelNumbering numbering);

    // 0 when the entry is not a live channel of the catalogue (by address).
    int numberOf(const ChannelEntry& entry) const { return m_byUrl.value(entry.url()); }
    // The catalogue position of a number's channel.
    std::optional<qsizetype> indexOf(int number) const;
    qsizetype size() const { return m_byNumber.size(); }

private:
    QHash<int, qsizetype> m_byNumber;
    QHash<QString, int> m_byUrl; // an address listed twice keeps its first number
};

// The `tvg-chno` of an entry as the parser keeps it (an extra field).
inline constexpr auto kTvgChnoField = "tvgChno";

} // namespace korvala
