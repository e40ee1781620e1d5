#pragma once

#include "ui/screen.h"

#include <qcoro/qcorotask.h>

namespace korvala {

// The user's own guide addresses, the profile's time offset and the guide's
// state. The field takes several addresses separated by commas, semicolons
// or line breaks (blanks skipped), the first source first. Saving stores them
// as a list (none gives the source's guide back to later loads) with the
// offset, and loads the guide again; reloading loads the stored addresses
// again. A source that failed is named in the status while the others show.
class EpgSettingsScreen : public korvala::Screen {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened through the navigator")
    Q_PROPERTY(QString urlText READ urlText WRITE setUrlText NOTIFY urlTextChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY statusChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(QString statusLine READ statusLine NOTIFY statusChanged)
    // Hours between refreshes of the catalogue and guide: 0 (off), 6, 12 or 24.
    Q_PROPERTY(int refreshHours READ refreshHours WRITE setRefreshHours NOTIFY refreshHoursChanged)
    // The open profile's offset in minutes (-720 to +840, half hours), and
    // its text ("+2,5 saat"). Changed by the steps; stored by save().
    Q_PROPERTY(int offsetMinutes READ offsetMinutes NOTIFY offsetChanged)
    Q_PROPERTY(QString offsetText READ offsetText NOTIFY offsetChanged)
public:
    // The status card's look, the first that applies.
    enum Status {
        Loading, // amber spinner
        Loaded,  // green check mark
        Failed,  // red error mark with the guide's error text
        Info     // grey information mark with the status text
    };
    Q_ENUM(Status)

    explicit EpgSettingsScreen(AppContext* context);

    QUrl view() const override { return moduleUrl("settings/EpgSettingsView.qml"); }

    QString urlText() const { return m_urlText; }
    void setUrlText(const QString& text);
    QString statusText() const { return m_statusText; }
    Status status() const;
    // What the status card says.
    QString statusLine() const;

    int refreshHours() const;
    void setRefreshHours(int hours);

    int offsetMinutes() const { return m_offsetMinutes; }
    QString offsetText() const;
    // One half hour later (steps > 0) or earlier, within the range.
    Q_INVOKABLE void stepOffset(int steps);

    // The × of the address field: empties the field, stores nothing.
    Q_INVOKABLE void clearUrl() { setUrlText(QString()); }
    Q_INVOKABLE void save() { track(_save()); }
    Q_INVOKABLE void reload() { track(_reload()); }

    QCoro::Task<> _save();
    QCoro::Task<> _reload();

signals:
    void urlTextChanged();
    void statusChanged();
    void refreshHoursChanged();
    void offsetChanged();

private:
    QCoro::Task<> loadFrom(QStringList urls);
    void setStatusText(const QString& text);

    QString m_urlText;
    QString m_statusText;
    int m_offsetMinutes = 0;
    // The newest save or reload; an older one that ends later leaves the
    // status text to it.
    quint64 m_loadGeneration = 0;
};

} // namespace korvala
