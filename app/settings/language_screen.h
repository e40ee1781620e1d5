#pragma once

#include "ui/screen.h"

#include <QAbstractListModel>

namespace korvala {

// The three interface languages with their own names (never translated) and
// which one is chosen.
class LanguageListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the language screen")
public:
    enum Role { CodeRole = Qt::UserRole + 1, NameRole, SelectedRole };
    Q_ENUM(Role)

    struct Language {
        const char* code;
        const char16_t* name;
    };
    static constexpr Language kLanguages[3] = {{"tr", u"Türkçe"}, {"en", u"English"}, {"de", u"Deutsch"}};

    explicit LanguageListModel(QObject* parent = nullptr);

    // The row of a code, or -1.
    static int rowOf(const QString& code);
    static QString codeAt(int row);
    void setSelected(const QString& code);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QString m_selected;
};

// The interface language. Choosing another one stores it and starts the
// program again from the start-up decider in that language, with no way back
// to the settings; choosing the chosen one does nothing.
class LanguageScreen : public korvala::Screen {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened through the navigator")
    Q_PROPERTY(korvala::LanguageListModel* languages READ languages CONSTANT)
    Q_PROPERTY(QString selectedCode READ selectedCode NOTIFY selectedChanged)
    Q_PROPERTY(int selectedRow READ selectedRow NOTIFY selectedChanged)
public:
    explicit LanguageScreen(AppContext* context);

    QUrl view() const override { return moduleUrl("settings/LanguageView.qml"); }

    LanguageListModel* languages() const { return m_languages; }
    // The stored code; a code that is none of the three selects no row.
    QString selectedCode() const { return m_selected; }
    // Its row, or -1.
    int selectedRow() const { return LanguageListModel::rowOf(m_selected); }

    // A row tapped or activated.
    Q_INVOKABLE void chooseLanguage(int row);

    void _loadLang();
    void _saveLang(const QString& code);

signals:
    void selectedChanged();

private:
    LanguageListModel* m_languages;
    QString m_selected = QStringLiteral("tr");
};

} // namespace korvala
