#pragma once

#include <QStringList>

// Each command takes its own arguments (without the command word) and returns
// the process exit status. Output goes to standard output, UTF-8.
int runM3uCommand(const QStringList& args);
int runXmltvCommand(const QStringList& args);
int runLoadCommand(const QStringList& args);
int runGroupCommand(const QStringList& args);
int runRecommendCommand(const QStringList& args);
int runCatchupCommand(const QStringList& args);
