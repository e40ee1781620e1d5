// The host core's decisions as tables: placement at each DPI, library paths,
// refused arguments, exit codes, and the order of the engine calls against a
// recording engine.
#include "host_core.h"

#include <QTest>

#include <string>
#include <vector>

using namespace korvala::host;

namespace {

// A recording engine behind the C interface.
struct Recorder {
    // Each engine and window callback appends a label here, and callOrder compares the whole
    // sequence, so the label texts are part of the expectation.
    std::vector<std::string> calls;
    // Makes create_engine return null.
    bool failEngine = false;
    // Makes create_view_controller return null without reporting anything.
    bool failView = false;
    // Makes create_view_controller report an entry failure through the host callbacks and then
    // return null.
    bool entryFailsInView = false;
    // Copy of the properties given to create_engine; its host block holds the user_data and
    // callbacks (close_window, entry_failed) that the cases later call back into.
    KorvalaEngineProperties properties{};
    // Filled from the argument array at creation, argument_count entries, for comparison after
    // start.
    std::vector<std::string> arguments;
    // Saved by set_next_frame_callback so a case can fire a frame itself, including after the host
    // is destroyed.
    KorvalaCallback frame = nullptr;
    void* frameData = nullptr;
};
// The recorder of the running callOrder case; kApi's lambdas have no captures, so they reach it
// through this global. It is null outside callOrder.
Recorder* g = nullptr;

// Fake handles: distinct non-null values that the recorder's functions never dereference, only
// return and compare.
KorvalaEngine* const kEngine = reinterpret_cast<KorvalaEngine*>(0x1000);
KorvalaViewController* const kController = reinterpret_cast<KorvalaViewController*>(0x2000);
KorvalaView* const kView = reinterpret_cast<KorvalaView*>(0x3000);

// The function table in declaration order after its size and version; clearing any entry makes
// engineApiFrom call the table incomplete, as engineApiChecks does with reload_system_fonts.
const KorvalaEngineApi kApi{
    sizeof(KorvalaEngineApi),
    KORVALA_ENGINE_API_VERSION,
    [](const KorvalaEngineProperties* p) -> KorvalaEngine* {
        g->calls.push_back("create_engine");
        g->properties = *p;
        for (int i = 0; i < p->argument_count; ++i)
            g->arguments.push_back(p->arguments[i]);
        // A null engine ends the start right after this call, as the "engine fails" row expects.
        return g->failEngine ? nullptr : kEngine;
    },
    [](KorvalaEngine*) { g->calls.push_back("destroy_engine"); },
    [](int w, int h, KorvalaEngine*, KorvalaNativeWindow parent) -> KorvalaViewController* {
        g->calls.push_back("create_view_controller " + std::to_string(w) + "x" + std::to_string(h) +
                           " parent " + std::to_string(parent));
        // The failure is reported through the host's own callback before null is returned, so the
        // host receives both the message and a missing controller; callOrder then expects
        // host.error() to hold this text.
        if (g->entryFailsInView)
            g->properties.host.entry_failed(g->properties.host.user_data, "no root view");
        return g->failView || g->entryFailsInView ? nullptr : kController;
    },
    [](KorvalaViewController*) { g->calls.push_back("destroy_view_controller"); },
    [](KorvalaViewController*) { return kEngine; },
    [](KorvalaViewController*) { return kView; },
    [](KorvalaView*) -> KorvalaNativeWindow { return 77; },
    [](KorvalaEngine*, const char* name) {
        g->calls.push_back(std::string("get_plugin_registrar ") + name);
        // The registrar handle is the plugin name's own pointer, so register_builtin_plugin can
        // record which plugin it was given.
        return reinterpret_cast<KorvalaPluginRegistrar*>(const_cast<char*>(name));
    },
    [](KorvalaPluginRegistrar* r) {
        // Reads the name back from the handle, which get_plugin_registrar set to the name pointer.
        g->calls.push_back(std::string("register_builtin_plugin ") + reinterpret_cast<const char*>(r));
    },
    [](KorvalaEngine*, KorvalaCallback callback, void* data) {
        g->calls.push_back("set_next_frame_callback");
        g->frame = callback;
        g->frameData = data;
    },
    [](KorvalaViewController*) { g->calls.push_back("force_redraw"); },
    [](KorvalaViewController*, KorvalaNativeWindow, uint32_t message, uintptr_t, intptr_t, intptr_t* result) {
        g->calls.push_back("offered " + std::to_string(message));
        *result = 5;
        // Message 1 counts as handled and any other as not; result is set to 5 either way, and is
        // checked only for the handled call.
        return message == 1 ? 1 : 0;
    },
    [](KorvalaEngine*) { g->calls.push_back("reload_system_fonts"); },
    [](KorvalaNativeMonitor) -> uint32_t { return 96; },
    [] {},
};

// A window that only records what the host asks of it.
struct RecordingWindow : EngineHost::Window {
    void setContent(KorvalaNativeWindow view) override {
        g->calls.push_back("content " + std::to_string(view));
    }
    void show() override { g->calls.push_back("show"); }
    void close() override { g->calls.push_back("close"); }
    // Receives the message given to entry_failed after a successful start, as the "entry fails
    // later" row shows with "gave up".
    void fail(const std::string& message) override { g->calls.push_back("fail: " + message); }
};

using Calls = std::vector<std::string>;
// The calls of a successful start: engine, view at the given size with parent 42, plugins, the
// view's native window 77 as content, then a frame callback and a redraw. Two of the four plugins
// are fetched but not registered. "show" is not here; it follows the first frame.
const Calls kStart{"create_engine",
                   "create_view_controller 1264x681 parent 42",
                   "get_plugin_registrar MpvLibrariesPlugin",
                   "register_builtin_plugin MpvLibrariesPlugin",
                   "get_plugin_registrar VideoOutputPlugin",
                   "register_builtin_plugin VideoOutputPlugin",
                   "get_plugin_registrar PermissionRequestPlugin",
                   "get_plugin_registrar SystemVolumePlugin",
                   "content 77",
                   "set_next_frame_callback",
                   "force_redraw"};

QStringList toList(const Calls& calls) {
    QStringList out;
    for (const std::string& c : calls)
        out << QString::fromStdString(c);
    return out;
}

} // namespace

class TestHostCore : public QObject {
    Q_OBJECT
private slots:
    void placement_data();
    void placement();
    void libraryBesideTheProgram_data();
    void libraryBesideTheProgram();
    void refusedArguments_data();
    void refusedArguments();
    void exitCodes();
    void engineApiChecks();
    void callOrder_data();
    void callOrder();
};

// The base placement 10,10 1280x720 at 96 DPI is scaled by dpi/96 and truncated: at 97, 1280*97/96
// = 1293.3 gives 1293 and 720*97/96 = 727.5 gives 727; at 108, 10*108/96 = 11.25 gives 11.
void TestHostCore::placement_data() {
    QTest::addColumn<unsigned>("dpi");
    QTest::addColumn<QList<int>>("rect");
    QTest::newRow("96") << 96u << QList<int>{10, 10, 1280, 720};
    QTest::newRow("120") << 120u << QList<int>{12, 12, 1600, 900};
    QTest::newRow("144") << 144u << QList<int>{15, 15, 1920, 1080};
    QTest::newRow("192") << 192u << QList<int>{20, 20, 2560, 1440};
    QTest::newRow("97: truncated") << 97u << QList<int>{10, 10, 1293, 727};
    QTest::newRow("108: truncated") << 108u << QList<int>{11, 11, 1440, 810};
}

void TestHostCore::placement() {
    QFETCH(unsigned, dpi);
    QFETCH(QList<int>, rect);
    const Rect r = scalePlacement(kWindowX, kWindowY, kWindowWidth, kWindowHeight, dpi);
    QCOMPARE((QList<int>{r.x, r.y, r.width, r.height}), rect);
}

// Library and assets sit in a data folder beside the program; on Windows a forward slash in the
// program's folder stays as written, and the last separator of either kind splits off the file
// name before backslash parts are added.
void TestHostCore::libraryBesideTheProgram_data() {
    QTest::addColumn<bool>("windows");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("library");
    QTest::addColumn<QString>("assets");
    QTest::newRow("linux") << false << "/opt/korvala/korvala_iptv_player"
                           << "/opt/korvala/data/app.so"
                           << "/opt/korvala/data/assets";
    QTest::newRow("linux root") << false << "/korvala_iptv_player"
                                << "/data/app.so"
                                << "/data/assets";
    QTest::newRow("windows") << true << "C:\\Program Files\\Korvala\\korvala_iptv_player.exe"
                             << "C:\\Program Files\\Korvala\\data\\app.dll"
                             << "C:\\Program Files\\Korvala\\data\\assets";
    QTest::newRow("windows, forward slash") << true << "D:\\Apps/Korvala İPTV/korvala_iptv_player.exe"
                                            << "D:\\Apps/Korvala İPTV\\data\\app.dll"
                                            << "D:\\Apps/Korvala İPTV\\data\\assets";
    QTest::newRow("windows drive root") << true << "E:\\korvala_iptv_player.exe"
                                        << "E:\\data\\app.dll"
                                        << "E:\\data\\assets";
}

void TestHostCore::libraryBesideTheProgram() {
    QFETCH(bool, windows);
    QFETCH(QString, program);
    QFETCH(QString, library);
    QFETCH(QString, assets);
    // The arguments given to makeProject must come back unchanged in the project.
    const EngineProject p = makeProject(program.toStdString(), {"--tv"}, windows ? Os::Windows : Os::Linux);
    QCOMPARE(QString::fromStdString(p.libraryPath), library);
    QCOMPARE(QString::fromStdString(p.assetsPath), assets);
    // Only the end of the ICU data path is checked, with the platform's separator.
    QVERIFY(p.icuDataPath.ends_with(windows ? "data\\icudtl.dat" : "data/icudtl.dat"));
    QCOMPARE(p.arguments, std::vector<std::string>{"--tv"});
}

// Only an explicitly empty --data-dir value is refused, whether it is given as the next argument
// or after '='; a trailing --data-dir with no value and empty arguments elsewhere pass.
void TestHostCore::refusedArguments_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("refused");
    QTest::newRow("none") << QStringList{} << false;
    QTest::newRow("a folder") << QStringList{"--data-dir", "/tmp/k"} << false;
    QTest::newRow("joined folder") << QStringList{"--data-dir=/tmp/k"} << false;
    QTest::newRow("empty") << QStringList{"--tv", "--data-dir", ""} << true;
    QTest::newRow("joined empty") << QStringList{"--data-dir="} << true;
    QTest::newRow("last, no value (ignored by the entry)") << QStringList{"--data-dir"} << false;
    QTest::newRow("an empty argument elsewhere") << QStringList{"", "--tv"} << false;
}

void TestHostCore::refusedArguments() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, refused);
    std::vector<std::string> args;
    for (const QString& a : arguments)
        args.push_back(a.toStdString());
    // A non-empty result means the arguments are refused.
    QCOMPARE(!korvala::host::refusedArguments(args).empty(), refused);
}

// Only a normal close gives 0; every failure kind listed maps to 1.
void TestHostCore::exitCodes() {
    QCOMPARE(exitCode(Ending::Closed), 0);
    for (Ending e : {Ending::ArgumentsRefused, Ending::LibraryMissing, Ending::WindowFailed,
                     Ending::EngineFailed, Ending::EntryFailed, Ending::MessageLoopFailed})
        QCOMPARE(exitCode(e), 1);
}

// A null lookup yields an error naming korvala_engine_api, a table with a null entry is
// incomplete, a null table is rejected, and a lookup that answers the expected version returns
// that very table.
void TestHostCore::engineApiChecks() {
    std::string error;
    QVERIFY(!engineApiFrom(nullptr, &error));
    QVERIFY(error.find("korvala_engine_api") != std::string::npos);
    // Static so the captureless lambda below can return its address.
    static KorvalaEngineApi incomplete;
    incomplete = kApi;
    incomplete.reload_system_fonts = nullptr;
    QVERIFY(!engineApiFrom([](uint32_t) -> const KorvalaEngineApi* { return &incomplete; }, &error));
    QVERIFY(error.find("incomplete") != std::string::npos);
    QVERIFY(!engineApiFrom([](uint32_t) -> const KorvalaEngineApi* { return nullptr; }, &error));
    QCOMPARE(
        engineApiFrom([](uint32_t v) { return v == KORVALA_ENGINE_API_VERSION ? &kApi : nullptr; }, &error),
        &kApi);
}

// fault selects a Recorder switch, started is the expected result of start(), and calls is the
// full recorded sequence, including what happens after the host is gone.
void TestHostCore::callOrder_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("started");
    QTest::addColumn<QStringList>("calls");
    // After start the case fires the frame (show), offers messages 1 and 29, reloads fonts and
    // closes through close_window; destroying the host then records only destroy_view_controller.
    QTest::newRow("started, frame, fonts, close, stopped")
        << "" << true << toList(Calls(kStart)) + QStringList{"show",       "offered 1",
                                                             "offered 29", "reload_system_fonts",
                                                             "close",      "destroy_view_controller"};
    QTest::newRow("engine fails") << "engine" << false << QStringList{"create_engine"};
    // When the view fails, nothing follows the first two calls: no plugins, content, frame or
    // destruction.
    QTest::newRow("view fails") << "view" << false << toList({kStart[0], kStart[1]});
    QTest::newRow("entry fails while the view is made") << "entry" << false << toList({kStart[0], kStart[1]});
    // An entry failure after start reaches the window as fail with its message, then the view
    // controller is destroyed.
    QTest::newRow("entry fails later")
        << "later" << true << toList(Calls(kStart)) + QStringList{"fail: gave up", "destroy_view_controller"};
}

void TestHostCore::callOrder() {
    QFETCH(QString, fault);
    QFETCH(bool, started);
    QFETCH(QStringList, calls);
    Recorder recorder;
    // Set before the host exists, since the API functions use it from start onward.
    g = &recorder;
    recorder.failEngine = fault == "engine";
    recorder.failView = fault == "view";
    recorder.entryFailsInView = fault == "entry";
    RecordingWindow window;
    {
        // The inner scope destroys the host before the post-destruction frame; "İ" checks that a
        // non-ASCII argument reaches the engine unchanged.
        EngineHost host(kApi, makeProject("/opt/k/korvala_iptv_player", {"--tv", "İ"}), window);
        QCOMPARE(host.start(1264, 681, 42), started);
        QCOMPARE(recorder.arguments, (std::vector<std::string>{"--tv", "İ"}));
        QCOMPARE(std::string(recorder.properties.application_library_path), "/opt/k/data/app.so");
        // The host passes no entry point to the engine.
        QVERIFY(!recorder.properties.entry_point);
        if (fault == "entry")
            QCOMPARE(host.error(), "no root view");
        if (started && fault.isEmpty()) {
            // Firing the saved frame callback is what makes the host show the window.
            recorder.frame(recorder.frameData);
            intptr_t result = 0;
            QVERIFY(host.offerMessage(1, 1, 0, 0, &result)); // the engine handled it
            QCOMPARE(result, intptr_t(5));
            QVERIFY(!host.offerMessage(1, 29, 0, 0, &result));
            host.reloadSystemFonts();
            // Closing through the host callback, as the engine would, records "close".
            recorder.properties.host.close_window(recorder.properties.host.user_data);
        }
        if (fault == "later")
            recorder.properties.host.entry_failed(recorder.properties.host.user_data, "gave up");
    }
    // Nothing reaches the window once the engine is gone.
    if (recorder.frame)
        recorder.frame(recorder.frameData);
    // The frame fired after destruction is included, so any call it caused would break every row.
    QCOMPARE(toList(recorder.calls), calls);
    // Cleared so no later code reaches a recorder that has gone out of scope.
    g = nullptr;
}

QTEST_GUILESS_MAIN(TestHostCore)
#include "tst_host_core.moc"
