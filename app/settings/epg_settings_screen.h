#pragma once

#include "ui/screen.h"

#include <qcoro/qcorotask.h>

namespace korvala {

// The user's own guide address and the guide's state. Saving stores the
// trimmed address (an empty one too, which gives the source's guide back to
// later loads) and, when it is not empty, loads the guide from it again;
// reloading loads the stored address again.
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

private:
    QCoro::Task<> loadFrom(QString url);
    void setStatusText(const QString& text);

    QString m_urlText;
    QString m_statusText;
    // The newest save or reload; an older one that ends later leaves the
    // status text to it.
    quint64 m_loadGeneration = 0;
};

} // namespace korvala
