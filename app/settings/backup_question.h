#pragma once

#include "settings/backup.h"
#include "ui/dialog_state.h"

namespace korvala {

// The question before a backup is applied: what the file holds, then
// replace, merge or cancel. Cancel holds the focus first: both other answers
// change the data folder.
class BackupQuestionState : public korvala::DialogState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Shown through the dialog host")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString text READ text CONSTANT)
    Q_PROPERTY(QString replaceText READ replaceText CONSTANT)
    Q_PROPERTY(QString mergeText READ mergeText CONSTANT)
    Q_PROPERTY(QString cancelText READ cancelText CONSTANT)
public:
    using Result = BackupImport;

    struct Texts {
        QString title;
        QString text;
        QString replace;
        QString merge;
        QString cancel;
    };
    explicit BackupQuestionState(Texts texts) : m_texts(std::move(texts)) {}

    QString view() const override { return QStringLiteral("settings/BackupQuestionDialog.qml"); }
    QString title() const { return m_texts.title; }
    QString text() const { return m_texts.text; }
    QString replaceText() const { return m_texts.replace; }
    QString mergeText() const { return m_texts.merge; }
    QString cancelText() const { return m_texts.cancel; }
    std::optional<BackupImport> result() const { return m_result; }

    Q_INVOKABLE void replace() { answer(BackupImport::Replace); }
    Q_INVOKABLE void merge() { answer(BackupImport::Merge); }

private:
    void answer(BackupImport mode) {
        m_result = mode;
        finish();
    }

    Texts m_texts;
    std::optional<BackupImport> m_result;
};

} // namespace korvala
