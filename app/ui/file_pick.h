#pragma once

#include "ui/dialog_state.h"

#include <QStringList>
#include <QUrl>

#include <optional>

namespace korvala {

// What the platform's file dialog asks for.
struct FilePickOptions {
    QString title;
    QStringList nameFilters; // "M3U (*.m3u *.m3u8)"
    bool save = false;       // a file to write (it may not exist yet), else one to open
    QString defaultSuffix;   // added to a name typed without one (save only)
};

// The platform's file dialog for one file. Tests choose the file through
// choose(), as the view does when the user accepts.
class FilePickState : public korvala::DialogState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Shown through the dialog host")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QStringList nameFilters READ nameFilters CONSTANT)
    Q_PROPERTY(bool saveMode READ saveMode CONSTANT)
    Q_PROPERTY(QString defaultSuffix READ defaultSuffix CONSTANT)
public:
    struct Pick {
        QString localPath; // the chosen file
        QString error;     // why the dialog failed; empty when a file was chosen
    };
    using Result = Pick;

    explicit FilePickState(FilePickOptions options = {}) : m_options(std::move(options)) {}

    QString view() const override { return QStringLiteral("ui/FilePickDialog.qml"); }
    std::optional<Pick> result() const { return m_result; }
    QString title() const { return m_options.title; }
    QStringList nameFilters() const { return m_options.nameFilters; }
    bool saveMode() const { return m_options.save; }
    QString defaultSuffix() const { return m_options.defaultSuffix; }

    Q_INVOKABLE void choose(const QUrl& file) {
        m_result = Pick{file.toLocalFile(), {}};
        finish();
    }
    Q_INVOKABLE void fail(const QString& error) {
        m_result = Pick{{}, error.isEmpty() ? QStringLiteral("unknown error") : error};
        finish();
    }

private:
    FilePickOptions m_options;
    std::optional<Pick> m_result;
};

} // namespace korvala
