#pragma once

#include "catalogue/profile_source.h"
#include "profiles/personalization.h"
#include "ui/screen.h"

#include <QColor>

#include <qcoro/qcorotask.h>

namespace korvala {

// The profile editor: creates a profile (M3U playlist or Xtream Codes
// account) or edits the stored profile with the given address, then opens its
// dashboard. Side roads: the QR hand-over and playing one stream at once.
class WelcomeScreen : public korvala::Screen {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened through the navigator")
    Q_PROPERTY(QString nameText READ nameText WRITE setNameText NOTIFY textsChanged)
    Q_PROPERTY(QString linkText READ linkText WRITE setLinkText NOTIFY textsChanged)
    Q_PROPERTY(QString serverText READ serverText WRITE setServerText NOTIFY textsChanged)
    Q_PROPERTY(QString userText READ userText WRITE setUserText NOTIFY textsChanged)
    Q_PROPERTY(QString passwordText READ passwordText WRITE setPasswordText NOTIFY textsChanged)
    Q_PROPERTY(bool xtreamMode READ xtreamMode WRITE setXtreamMode NOTIFY xtreamModeChanged)
    Q_PROPERTY(bool passwordHidden READ passwordHidden WRITE setPasswordHidden NOTIFY passwordHiddenChanged)
    Q_PROPERTY(bool editing READ editing CONSTANT)
    Q_PROPERTY(QString editUrl READ editUrl CONSTANT)
    Q_PROPERTY(int iconIndex READ iconIndex NOTIFY lookChanged)
    Q_PROPERTY(int colorIndex READ colorIndex NOTIFY lookChanged)
    Q_PROPERTY(bool hasPin READ hasPin NOTIFY lookChanged)
    Q_PROPERTY(QColor profileColor READ profileColor NOTIFY lookChanged)
    Q_PROPERTY(QString profileGlyph READ profileGlyph NOTIFY lookChanged)
public:
    // Fields that take text, in the order Enter moves through them.
    enum Field { NameField, LinkField, ServerField, UserField, PasswordField, SaveButton };
    Q_ENUM(Field)

    // A new profile, or (editUrl given) the stored profile with that address.
    explicit WelcomeScreen(AppContext* context, QString editUrl = {});

    QUrl view() const override;

    QString nameText() const { return m_name; }
    QString linkText() const { return m_link; }
    QString serverText() const { return m_server; }
    QString userText() const { return m_user; }
    QString passwordText() const { return m_password; }
    void setNameText(const QString& v) { setText(m_name, v); }
    void setLinkText(const QString& v) { setText(m_link, v); }
    void setServerText(const QString& v) { setText(m_server, v); }
    void setUserText(const QString& v) { setText(m_user, v); }
    void setPasswordText(const QString& v) { setText(m_password, v); }
    bool xtreamMode() const { return m_xtream; }
    void setXtreamMode(bool on);
    bool passwordHidden() const { return m_passwordHidden; }
    void setPasswordHidden(bool hidden);
    bool editing() const { return !m_editUrl.isEmpty(); }
    QString editUrl() const { return m_editUrl; }

    const PersonalizationResult& look() const { return m_look; }
    int iconIndex() const { return m_look.iconIndex; }
    int colorIndex() const { return m_look.colorIndex; }
    bool hasPin() const { return !m_look.pin.isEmpty(); }
    QColor profileColor() const;
    QString profileGlyph() const;

    // The field Enter moves to from `from` (desktop), or after a value was
    // entered on a television.
    Q_INVOKABLE int nextField(int from) const;

    // The screen's operations. Each runs one coroutine; busy is true until
    // it has ended.
    Q_INVOKABLE void saveAndContinue() { track(_saveAndContinue()); }
    Q_INVOKABLE void personalize() { track(_personalize()); }
    Q_INVOKABLE void pickM3uFile() { track(_pickM3uFile()); }
    Q_INVOKABLE void showSingleStreamDialog() { track(_showSingleStreamDialog()); }
    Q_INVOKABLE void openQrSetup();
    // Television: the full-screen text entry for one field.
    Q_INVOKABLE void openTvInput(int field) { track(_openTvInput(Field(field))); }

    // The file dialog's answer: a local path (empty when closed).
    void _applyPickedFile(const QString& localPath);
    // Checks and plays one typed stream address; false when it was refused.
    bool _playSingleStream(const QString& address);

    // Back: to the screen below; an edited profile's dashboard when the
    // editor is the only screen (it replaced that dashboard); the exit
    // question on a first start.
    void goBack() override;

signals:
    void textsChanged();
    void xtreamModeChanged();
    void passwordHiddenChanged();
    void lookChanged();
    // The view moves the keyboard focus to this field.
    void focusRequested(int field);

private:
    QCoro::Task<> _saveAndContinue();
    QCoro::Task<> _personalize();
    QCoro::Task<> _pickM3uFile();
    QCoro::Task<> _showSingleStreamDialog();
    QCoro::Task<> _openTvInput(Field field);
    QCoro::Task<> confirmExit();
    // The source the fields describe.
    ProfileSource source() const;
    void _prefillEditData();
    void setText(QString& slot, const QString& value);
    QString* textOf(Field field);

    QString m_editUrl;
    QString m_name, m_link, m_server, m_user, m_password;
    bool m_xtream = false;
    bool m_passwordHidden = true;
    bool m_saving = false;
    PersonalizationResult m_look;
};

} // namespace korvala
