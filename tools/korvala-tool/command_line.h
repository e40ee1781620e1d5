#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// The words a command was given: one file, options with a value ("--mode
// Live") and flags ("--gaps"). `error` says what did not fit.
struct CommandLine {
    QString path;
    QHash<QString, QString> values;
    QSet<QString> flags;
    bool help = false;
    QString error;

    QString value(const QString& option, const QString& fallback = {}) const {
        return values.value(option, fallback);
    }
    bool has(const QString& flag) const { return flags.contains(flag); }
};

CommandLine readCommandLine(const QStringList& args, const QStringList& valueOptions,
                            const QStringList& flagOptions);

// Prints "korvala-tool COMMAND: TEXT" and the usage to standard error; returns 2.
int usageError(const char* command, const QString& text, const char* usage);

// Where the command ends before it starts: the usage for --help (status 0),
// or what did not fit and the usage (status 2). Nothing when the line is good.
std::optional<int> endBeforeStart(const CommandLine& line, const char* command, const char* usage);
