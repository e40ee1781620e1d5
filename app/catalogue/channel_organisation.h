#pragma once

#include "catalogue/channel_entry.h"
#include "catalogue/content_type.h"

#include <QByteArray>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace korvala {

// What a user chose about the categories and channels of one mode (live,
// films or series): hidden ones and an order. Everything is kept by name, so
// the choices outlive a refresh: a category that comes back after a refresh
// without it is hidden or placed again, one the user never ordered comes
// after the ordered ones in the provider's order.
struct ModeOrganisation {
    // Category names in the order the user put them, first to last. Names the
    // catalogue no longer has stay, so their place returns with them.
    QStringList categoryOrder;
    QSet<QString> hiddenCategories;
    // channelKey()s of hidden channels.
    QSet<QString> hiddenChannels;

    bool isEmpty() const {
        return categoryOrder.isEmpty() && hiddenCategories.isEmpty() && hiddenChannels.isEmpty();
    }
    bool isHidden(const ChannelEntry& entry) const;
    friend bool operator==(const ModeOrganisation& a, const ModeOrganisation& b) = default;
};

// A channel's stable key: its guide id when it has one (a provider renaming a
// channel keeps it), else its category and name.
QString channelKey(const ChannelEntry& entry);

// Every category of the provider's order (hidden ones included) in the order
// the user chose.
QStringList orderedCategories(const QStringList& providerOrder, const ModeOrganisation& organisation);

enum class CategoryMove { Up, Down, Top };

// The operations of the category list's menu. A move passes over hidden
// categories (the user does not see them) and stores the whole order shown,
// so later categories of the provider stay after it. Each returns whether
// anything changed.
bool moveCategory(ModeOrganisation& organisation, const QStringList& providerOrder, const QString& name,
                  CategoryMove move);
bool setCategoryHidden(ModeOrganisation& organisation, const QString& name, bool hidden);
bool setChannelHidden(ModeOrganisation& organisation, const ChannelEntry& entry, bool hidden);

// The organisation of one profile, all three modes. Stored in the preferences
// under organisationKey(profile hash) as JSON text:
// {"version": 1, "Live": {"order": [names], "hiddenCategories": [names],
//  "hiddenChannels": [keys]}, "Movie": {...}, "Series": {...}}
// A mode without choices is left out.
class ChannelOrganisation {
public:
    static constexpr int kVersion = 1;

    ModeOrganisation& mode(BrowseMode mode);
    const ModeOrganisation& mode(BrowseMode mode) const;
    bool isEmpty() const;

    QJsonObject toJson() const;
    QByteArray toStored() const;
    // Nothing, with the reason in error, when the text is not JSON, not an
    // object of this form, or of another version.
    static std::optional<ChannelOrganisation> fromJson(const QJsonObject& object, QString* error = nullptr);
    static std::optional<ChannelOrganisation> fromStored(const QByteArray& text, QString* error = nullptr);

    friend bool operator==(const ChannelOrganisation& a, const ChannelOrganisation& b) {
        return a.m_modes == b.m_modes;
    }

private:
    std::array<ModeOrganisation, 3> m_modes; // Live, Movie, Series
    ModeOrganisation m_none;                 // the favourites have none: changes go nowhere
};

// The preference key of a profile's organisation ("channel_organisation_" +
// the hash of its plain address, as the watch history names profiles).
QString organisationKey(const QString& profileHash);

class Preferences;
// A stored organisation that cannot be read counts as none, with one
// "[Organisation]" line; the next change replaces it.
ChannelOrganisation loadOrganisation(const Preferences& prefs, const QString& profileHash);
void saveOrganisation(Preferences& prefs, const QString& profileHash,
                      const ChannelOrganisation& organisation);

} // namespace korvala
