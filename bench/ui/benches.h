#pragma once

#include "support/app_fixture.h"

#include <QStringList>

#include <functional>

namespace korvala {
class MainContentScreen;
class Preferences;
} // namespace korvala

namespace bench {

// The benchmarks; each prints one JSON object per line on standard output.
int browserBench(const QStringList& args);
int scrollBench(const QStringList& args);
int playerBench(const QStringList& args);
int cpuBench(const QStringList& args);
int previewWalkBench(const QStringList& args);
int guideGridBench(const QStringList& args);
int searchBench(const QStringList& args);
int postersBench(const QStringList& args);
int multiViewBench(const QStringList& args);
int zapBench(const QStringList& args);
int refreshBench(const QStringList& args);

// The value after `name` on the command line, or the fallback.
QString option(const QStringList& args, const QString& name, const QString& fallback = {});

// The program in its window with one profile, started as it starts for a user.
struct Window : korvala::test::AppWindow {
    explicit Window(const QString& profileUrl, const std::function<void(korvala::Preferences&)>& seed = {});

    // Waits for the dashboard's main view (the catalogue loaded).
    bool waitDashboard(int timeoutMs);
    korvala::MainContentScreen* browser() const;
    // Gives the named item the focus; false when there is no such item.
    bool focus(const QString& name);
    // Opens the browser from the dashboard tile and waits until its
    // categories have the focus.
    bool openBrowser(const QString& tile, int timeoutMs);
};

// Fails the benchmark with a line on standard error.
int fail(const QString& why);

} // namespace bench
