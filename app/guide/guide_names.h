#pragma once

#include "catalogue/channel_entry.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>

namespace korvala {

// A channel name as the guide match compares it: Turkish letters folded as the
// playlist's category rule folds them (_normalizeTurkish), quality words
// (SD, HD, FHD, UHD, 4K, ...) and a trailing "TV" left out, and everything
// but letters and digits dropped: "TRT Çocuk HD" and "trt cocuk" are both
// "trtcocuk". A name of nothing but such words folds to "".
QString foldChannelName(QStringView name);

// The name a playlist entry is matched by: its guide name, else its title.
QString entryGuideName(const ChannelEntry& entry);

// The guide's channels by their folded display names. A folded name that
// two channels share belongs to neither: no match is better than another
// channel's programmes.
class GuideNameIndex {
public:
    // displayNames: channel id -> its display names, for the channels with programmes.
    static GuideNameIndex build(const QHash<QString, QStringList>& displayNames, QSet<QString> channelIds);

    bool knows(const QString& channelId) const { return m_ids.contains(channelId); }
    // The channel of a folded name; empty when none or more than one has it.
    QString channelFor(const QString& folded) const { return m_byName.value(folded); }
    qsizetype size() const { return m_byName.size(); }

private:
    QSet<QString> m_ids;
    QHash<QString, QString> m_byName; // an empty id: shared by several channels
};

using GuideNameIndexPtr = std::shared_ptr<const GuideNameIndex>;

// Guide channels of the live entries the guide does not know by their
// `tvgId` (none, or one it lacks), keyed by entryGuideName(). An entry whose
// id the guide knows is never matched by name. Pure; runs on a worker.
using GuideNameMatch = QHash<QString, QString>;
GuideNameMatch matchGuideNames(const QList<ChannelEntry>& entries, const GuideNameIndex& index);

} // namespace korvala
