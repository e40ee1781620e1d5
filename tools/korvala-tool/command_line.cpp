/*
 * Splits a command's words into one path, options that take the next word as their value, and
 * flags, and turns a help request or the first word that does not fit into an early exit status; a
 * command calls readCommandLine, then endBeforeStart, and reads the fields only when that gives
 * nothing.
 */
#include "command_line.h"

#include <cstdio>

CommandLine readCommandLine(const QStringList& args, const QStringList& valueOptions,
                            const QStringList& flagOptions) {
    CommandLine line;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        // --help returns at once, so words after it are not checked; an error met before it has
        // already returned.
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            line.help = true;
            return line;
        }
        if (flagOptions.contains(arg)) {
            line.flags.insert(arg);
        } else if (valueOptions.contains(arg)) {
            if (i + 1 >= args.size()) {
                line.error = QStringLiteral("%1 needs a value").arg(arg);
                return line;
            }
            // A repeated option overwrites its value, so the last one counts.
            line.values.insert(arg, args[++i]);
        } else if (line.path.isEmpty() && !arg.startsWith(QLatin1String("--"))) {
            line.path = arg;
        } else {
            line.error = QStringLiteral("unexpected argument '%1'").arg(arg);
            return line;
        }
    }
    // A line with no path is an error even when every option fit.
    if (line.path.isEmpty())
        line.error = QStringLiteral("no playlist given");
    return line;
}

int usageError(const char* command, const QString& text, const char* usage) {
    std::fprintf(stderr, "korvala-tool %s: %s\n%s", command, qPrintable(text), usage);
    return 2;
}

std::optional<int> endBeforeStart(const CommandLine& line, const char* command, const char* usage) {
    if (line.help) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (!line.error.isEmpty())
        return usageError(command, line.error, usage);
    return std::nullopt;
}
