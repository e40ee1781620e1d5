#pragma once

#include "profiles/profile_store.h"
#include "profiles/profile_tiles.h"
#include "ui/screen.h"

#include <qcoro/qcorotask.h>

namespace korvala {

// The first screen: reads the stored profiles and opens the profile editor
// (no profile), the dashboard of the active profile (no PIN needed), or the
// profile chooser with the PIN keypad.
class StartupDecider : public korvala::Screen {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened by the application")
    Q_PROPERTY(bool loading READ loading NOTIFY decided)
    Q_PROPERTY(Choice choice READ choice NOTIFY decided)
    Q_PROPERTY(korvala::ProfileTileModel* tiles READ tiles CONSTANT)
    Q_PROPERTY(bool needsPin READ needsPin NOTIFY decided)
public:
    enum Choice { Loading, Editor, Dashboard, Chooser };
    Q_ENUM(Choice)

    explicit StartupDecider(AppContext* context);

    QUrl view() const override;
    void goBack() override;

    bool loading() const { return m_loading; }
    Choice choice() const;
    bool needsPin() const { return m_needsPin; }
    const QList<ProfileRecord>& profiles() const { return m_profiles; }
    QString activeUrl() const { return m_activeUrl; }
    // The active address, else the first profile's.
    QString currentUrl() const;
    // The chooser's tiles, one per profile.
    ProfileTileModel* tiles() const { return m_tiles; }

    Q_INVOKABLE void selectProfile(int index);
    // Stores url as the active profile and opens its dashboard alone.
    void _switchToProfile(const QString& url);

signals:
    void decided();

private:
    QCoro::Task<> _selectStartupProfile(ProfileRecord profile);
    QCoro::Task<> confirmExit();
    void _checkProfiles();
    void openChoice();

    bool m_loading = true;
    QList<ProfileRecord> m_profiles;
    QString m_activeUrl;
    bool m_needsPin = false;
    std::optional<ProfileRecord> m_pinProfile;
    ProfileTileModel* m_tiles = new ProfileTileModel(this);
};

} // namespace korvala
