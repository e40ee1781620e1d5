/*
 * Lists the three interface languages from the fixed kLanguages table and marks the chosen one for
 * the language screen. The screen reads the stored code when it is built and hands a new choice to
 * the app context, which stores it and starts the interface again.
 */
#include "settings/language_screen.h"

#include "platform/preference_keys.h"
#include "platform/preferences.h"
#include "ui/app_context.h"

namespace korvala {

LanguageListModel::LanguageListModel(QObject* parent) : QAbstractListModel(parent) {}

int LanguageListModel::rowOf(const QString& code) {
    for (int i = 0; i < 3; ++i) {
        if (code == QLatin1String(kLanguages[i].code))
            return i;
    }
    return -1;
}

QString LanguageListModel::codeAt(int row) {
    return row >= 0 && row < 3 ? QLatin1String(kLanguages[row].code) : QString();
}

// Only the old and new rows repaint their selected role; a code outside the table has row -1 and
// is skipped.
void LanguageListModel::setSelected(const QString& code) {
    if (code == m_selected)
        return;
    const int before = rowOf(m_selected);
    m_selected = code;
    for (int row : {before, rowOf(code)}) {
        if (row >= 0)
            emit dataChanged(index(row), index(row), {SelectedRole});
    }
}

int LanguageListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 3;
}

QVariant LanguageListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Language& language = kLanguages[index.row()];
    switch (role) {
    case CodeRole:
        return QString::fromLatin1(language.code);
    case Qt::DisplayRole:
    case NameRole:
        return QString::fromUtf16(language.name);
    case SelectedRole:
        return m_selected == QLatin1String(language.code);
    default:
        return {};
    }
}

QHash<int, QByteArray> LanguageListModel::roleNames() const {
    return {{CodeRole, "code"}, {NameRole, "name"}, {SelectedRole, "selected"}};
}

LanguageScreen::LanguageScreen(AppContext* context)
    : Screen(context), m_languages(new LanguageListModel(this)) {
    _loadLang();
}

void LanguageScreen::_loadLang() {
    // Without a stored language the code falls back to "tr".
    m_selected = context()->preferences().stringOr(QLatin1String(keys::kLanguage), QStringLiteral("tr"));
    m_languages->setSelected(m_selected);
    emit selectedChanged();
}

void LanguageScreen::chooseLanguage(int row) {
    const QString code = LanguageListModel::codeAt(row);
    // A row out of range gives an empty code and, like the current code, changes nothing.
    if (code.isEmpty() || code == m_selected)
        return;
    // The selection is updated before _saveLang, whose language change replaces this screen.
    m_selected = code;
    m_languages->setSelected(code);
    emit selectedChanged();
    _saveLang(code);
}

void LanguageScreen::_saveLang(const QString& code) {
    // Stores the code, switches the texts and opens the start-up decider in
    // place of every screen, this one included.
    context()->changeLanguage(code);
}

} // namespace korvala
