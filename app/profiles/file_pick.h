#pragma once

#include "ui/dialog_state.h"

#include <QUrl>

#include <optional>

namespace korvala {

// The platform's file-open dialog for one playlist file.
class FilePickState : public korvala::DialogState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Shown through the dialog host")
public:
    struct Pick {
        QString localPath; // the chosen file
        QString error;     // why the dialog failed; empty when a file was chosen
    };
    using Result = Pick;

    QString view() const override { return QStringLiteral("profiles/M3uFileDialog.qml"); }
    std::optional<Pick> result() const { return m_result; }

    Q_INVOKABLE void choose(const QUrl& file) {
        m_result = Pick{file.toLocalFile(), {}};
        finish();
    }
    Q_INVOKABLE void fail(const QString& error) {
        m_result = Pick{{}, error.isEmpty() ? QStringLiteral("unknown error") : error};
        finish();
    }

private:
    std::optional<Pick> m_result;
};

} // namespace korvala
