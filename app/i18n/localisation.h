#pragma once

#include <QObject>
#include <QString>

namespace korvala {

// The interface language and the text look-up. One per process, owned by the
// application context; the texts themselves are built into the program.
class Localisation : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString appLanguage READ appLanguage NOTIFY appLanguageChanged)
public:
    explicit Localisation(QObject* parent = nullptr);

    QString appLanguage() const { return m_language; }
    // Notifies only when the code really changes.
    void setAppLanguage(const QString& code);

    // The text of key in the current language, else English, else Turkish,
    // else the key itself.
    Q_INVOKABLE QString t(const QString& key) const;

    // The same look-up for a given language code.
    static QString lookup(const QString& language, const QString& key);
    static QStringList keys();

signals:
    void appLanguageChanged();

private:
    QString m_language = QStringLiteral("tr");
};

} // namespace korvala
