#pragma once

#include "catalogue/channel_entry.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QString>

#include <utility>

namespace korvala {

// How a channel's provider answers for past programmes (the playlist's
// "catchup" attribute, or an Xtream Codes panel's archive).
enum class CatchupMode : quint8 { None, Default, Append, Shift, Flussonic, Xc, Vod };

struct CatchupInfo {
    CatchupMode mode = CatchupMode::None;
    QString source; // catchup-source, may be empty
    int days = 0;   // how far back the archive reaches
    double correctionHours = 0;
    QString zone; // IANA id of an Xtream server's zone; empty: UTC
    bool isValid() const { return mode != CatchupMode::None; }
};

// The entry's other fields that carry the archive. Only entries with an
// archive have them, so a list without one pays nothing.
inline constexpr auto kCatchupField = "catchup";                     // the mode's name, lower case
inline constexpr auto kCatchupSourceField = "catchupSource";         // never empty when present
inline constexpr auto kCatchupDaysField = "catchupDays";             // a whole number, at least 1
inline constexpr auto kCatchupCorrectionField = "catchupCorrection"; // hours, a plain decimal number
inline constexpr auto kCatchupZoneField = "catchupZone";             // an Xtream server's zone

// The days an archive reaches when the list names none.
inline constexpr int kDefaultCatchupDays = 7;

// What the entry says about its archive (reads the entry's fields; cheap).
CatchupInfo catchupOf(const ChannelEntry& entry);

enum class CatchupRefusal : quint8 {
    None,
    NoArchive,
    NotYetAired,
    TooOld,
    NoAddressForm, // a live address of another form, no source, or a source of over 16 KiB
    NoProgrammeId,
    AddressRefused, // the address built names what the address rule refuses
};
struct CatchupAddress {
    QString url;
    CatchupRefusal refusal = CatchupRefusal::None;
};

// The address of the programme [start, end) at now, or why there is none.
// A programme can be played once it has begun (a running one from its start)
// and while its start lies within the archive's days before now.
CatchupAddress catchupAddress(const ChannelEntry& entry, const QDateTime& start, const QDateTime& end,
                              const QDateTime& now, const QString& catchupId = {});

// The i18n key of a refusal's text ("catchup_not_aired", ...); empty for None.
QString catchupRefusalKey(CatchupRefusal refusal);

// The mode a playlist names ("default", "fs", "Flussonic-HLS", ...; case
// ignored), None for an unknown or empty name.
CatchupMode catchupModeFromName(QStringView name);
// The stored name of a mode ("default", "append", ...); empty for None.
QString catchupModeName(CatchupMode mode);

// The catch-up attributes of one playlist line (the entry's or the header's);
// an empty view is an attribute not given.
struct CatchupAttributes {
    QByteArrayView catchup, catchupType, source, days, correction, timeshift, tvgRec;
    bool any() const;
};

// The other fields (name, value) an entry gets from its own attributes and the
// header's defaults, which apply attribute by attribute; none when the two
// give no archive.
QList<std::pair<QString, QString>> catchupFields(const CatchupAttributes& own,
                                                 const CatchupAttributes& header);

} // namespace korvala
