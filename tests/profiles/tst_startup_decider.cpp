#include "browse/dashboard_screen.h"
#include "main/app_context.h"
#include "main/dialog_host.h"
#include "main/navigator.h"
#include "main/pin_prompt.h"
#include "platform/preferences.h"
#include "profiles/profile_store.h"
#include "profiles/startup_decider.h"
#include "profiles/welcome_screen.h"
#include "support/testsupport.h"

#include <QSignalSpy>
#include <QTest>

using namespace korvala;

namespace {

const QString kPin = "4321";

ProfileRecord profile(const QString& name, const QString& url, bool withPin) {
    return ProfileRecord{name, url, {}, {}, withPin ? _hashPin(kPin) : QString(), {}};
}

// A context on a temporary data folder with the given stored state.
struct Fixture {
    test::TempDataDir dir;
    std::unique_ptr<AppContext> context;

    Fixture(const QList<ProfileRecord>& profiles, const QString& activeUrl, bool storeProfiles = true) {
        {
            Preferences prefs(dir.path());
            if (storeProfiles)
                writeProfiles(prefs, profiles);
            if (!activeUrl.isEmpty())
                writeActiveProfileUrl(prefs, activeUrl);
        }
        AppOptions options;
        options.dataDir = dir.path();
        context = std::make_unique<AppContext>(options);
    }
    Navigator* nav() const { return context->navigator(); }
    StartupDecider* start() {
        context->restart();
        return nav()->currentAs<StartupDecider>();
    }
};

} // namespace

class TestStartupDecider : public QObject {
    Q_OBJECT
private slots:
    void choosesTheFirstScreen_data();
    void choosesTheFirstScreen();
    void chooserTilesMarkTheActiveProfile();
    void profileWithoutPinOpensAtOnce();
    void pinEntry_data();
    void pinEntry();
    void keypadRules();
    void backAsksBeforeExit_data();
    void backAsksBeforeExit();
};

void TestStartupDecider::choosesTheFirstScreen_data() {
    QTest::addColumn<QList<ProfileRecord>>("profiles");
    QTest::addColumn<bool>("storeProfiles");
    QTest::addColumn<QString>("active");
    QTest::addColumn<int>("choice");
    QTest::addColumn<QString>("dashboardUrl");
    const auto a = profile("A", "http://127.0.0.1:9/a/a.m3u", false);
    const auto b = profile("B", "http://127.0.0.1:9/b/b.m3u", true);
    QTest::newRow("no key, active set")
        << QList<ProfileRecord>{} << false << a.url << int(StartupDecider::Editor) << "";
    QTest::newRow("empty list") << QList<ProfileRecord>{} << true << a.url << int(StartupDecider::Editor)
                                << "";
    QTest::newRow("one profile, no active")
        << QList{a} << true << "" << int(StartupDecider::Dashboard) << a.url;
    QTest::newRow("active has a PIN") << QList{a, b} << true << b.url << int(StartupDecider::Chooser) << "";
    QTest::newRow("active without PIN")
        << QList{b, a} << true << a.url << int(StartupDecider::Dashboard) << a.url;
    QTest::newRow("unknown active, first without PIN")
        << QList{a, b} << true << "http://127.0.0.1:9/gone/x" << int(StartupDecider::Dashboard)
        << "http://127.0.0.1:9/gone/x";
    QTest::newRow("unknown active, first with PIN")
        << QList{b, a} << true << "http://127.0.0.1:9/gone/x" << int(StartupDecider::Chooser) << "";
}

void TestStartupDecider::choosesTheFirstScreen() {
    QFETCH(QList<ProfileRecord>, profiles);
    QFETCH(bool, storeProfiles);
    QFETCH(QString, active);
    QFETCH(int, choice);
    QFETCH(QString, dashboardUrl);
    Fixture f(profiles, active, storeProfiles);
    StartupDecider* decider = f.start();
    QVERIFY(decider);
    QCOMPARE(int(decider->choice()), choice);
    switch (choice) {
    case StartupDecider::Editor:
        QTRY_VERIFY(f.nav()->currentAs<WelcomeScreen>());
        break;
    case StartupDecider::Dashboard:
        QTRY_VERIFY(f.nav()->currentAs<DashboardScreen>());
        QCOMPARE(f.nav()->currentAs<DashboardScreen>()->profileUrl(), dashboardUrl);
        break;
    default:
        QTest::qWait(20);
        QCOMPARE(f.nav()->current(), decider); // the chooser stays
    }
    QCOMPARE(f.nav()->depth(), 1);
}

void TestStartupDecider::chooserTilesMarkTheActiveProfile() {
    Fixture f({profile("A", "http://127.0.0.1:9/a", false), profile("B", "http://127.0.0.1:9/b", true)},
              "http://127.0.0.1:9/b");
    StartupDecider* decider = f.start();
    const QVariantList tiles = decider->tiles();
    QCOMPARE(tiles.size(), 2);
    QCOMPARE(tiles[0].toMap()["isCurrent"].toBool(), false);
    QCOMPARE(tiles[0].toMap()["hasPin"].toBool(), false);
    QCOMPARE(tiles[1].toMap()["isCurrent"].toBool(), true);
    QCOMPARE(tiles[1].toMap()["hasPin"].toBool(), true);
    QCOMPARE(tiles[1].toMap()["name"].toString(), "B");
}

void TestStartupDecider::profileWithoutPinOpensAtOnce() {
    Fixture f({profile("A", "http://127.0.0.1:9/a", false), profile("B", "http://127.0.0.1:9/b", true)},
              "http://127.0.0.1:9/b");
    StartupDecider* decider = f.start();
    QSignalSpy dialogs(f.context->dialogs(), &DialogHost::openRequested);
    decider->selectProfile(0);
    QTRY_VERIFY(f.nav()->currentAs<DashboardScreen>());
    QCOMPARE(f.nav()->currentAs<DashboardScreen>()->profileUrl(), "http://127.0.0.1:9/a");
    QCOMPARE(f.nav()->depth(), 1); // back cannot return to the chooser
    QCOMPARE(dialogs.count(), 0);
    QCOMPARE(readActiveProfileUrl(f.context->preferences()), "http://127.0.0.1:9/a");
    Preferences onDisk(f.dir.path()); // stored before the dashboard opened
    QCOMPARE(readActiveProfileUrl(onDisk), "http://127.0.0.1:9/a");
}

void TestStartupDecider::pinEntry_data() {
    QTest::addColumn<QString>("typed"); // "cancel" dismisses the keypad
    QTest::addColumn<bool>("opens");
    QTest::addColumn<bool>("wrongPinMessage");
    QTest::newRow("right PIN") << kPin << true << false;
    QTest::newRow("wrong PIN") << "1111" << false << true;
    QTest::newRow("cancelled") << "cancel" << false << false;
}

void TestStartupDecider::pinEntry() {
    QFETCH(QString, typed);
    QFETCH(bool, opens);
    QFETCH(bool, wrongPinMessage);
    Fixture f({profile("A", "http://127.0.0.1:9/a", false), profile("B", "http://127.0.0.1:9/b", true)},
              "http://127.0.0.1:9/b");
    StartupDecider* decider = f.start();
    QSignalSpy snacks(f.context->dialogs(), &DialogHost::snackBarRequested);
    connect(f.context->dialogs(), &DialogHost::openRequested, this,
            [&](int id, const QUrl& component, const QVariantMap&) {
                QVERIFY(component.toString().endsWith("PinPromptDialog.qml"));
                auto* state = qobject_cast<PinPrompt*>(f.context->dialogs()->stateOf(id));
                QVERIFY(state);
                QCOMPARE(state->title(), "PIN Girin");
                if (typed == "cancel") {
                    f.context->dialogs()->finish(id, QVariant());
                    return;
                }
                for (const QChar c : typed)
                    state->addDigit(QString(c));
            });
    decider->selectProfile(1);
    if (opens) {
        QTRY_VERIFY(f.nav()->currentAs<DashboardScreen>());
        QCOMPARE(readActiveProfileUrl(f.context->preferences()), "http://127.0.0.1:9/b");
    } else {
        QTest::qWait(300);
        QCOMPARE(f.nav()->current(), decider);
    }
    QCOMPARE(snacks.count(), wrongPinMessage ? 1 : 0);
    if (wrongPinMessage) {
        QCOMPARE(snacks.first().at(0).toString(), "Hatalı PIN");
        QCOMPARE(snacks.first().at(1).toBool(), true);
    }
}

void TestStartupDecider::keypadRules() {
    PinPrompt pin("PIN");
    QSignalSpy done(&pin, &PinPrompt::completed);
    pin.removeDigit(); // nothing to remove
    QCOMPARE(pin.digits(), "");
    pin.addDigit("1");
    pin.addDigit("2");
    pin.removeDigit();
    pin.addDigit("x"); // not a digit
    pin.addDigit("3");
    pin.addDigit("4");
    QCOMPARE(pin.digits(), "134");
    pin.addDigit("6");
    pin.addDigit("7"); // a fifth press during the pause changes nothing
    pin.removeDigit();
    QCOMPARE(pin.digits(), "1346");
    QCOMPARE(done.count(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 1000);
    QCOMPARE(done.first().at(0).toString(), "1346");
}

void TestStartupDecider::backAsksBeforeExit_data() {
    QTest::addColumn<QVariant>("answer");
    QTest::addColumn<bool>("quits");
    QTest::newRow("no") << QVariant(false) << false;
    QTest::newRow("dismissed") << QVariant() << false;
    QTest::newRow("yes") << QVariant(true) << true;
}

void TestStartupDecider::backAsksBeforeExit() {
    QFETCH(QVariant, answer);
    QFETCH(bool, quits);
    Fixture f({profile("B", "http://127.0.0.1:9/b", true)}, "");
    StartupDecider* decider = f.start();
    QSignalSpy quit(f.context.get(), &AppContext::quitRequested);
    QVariantMap shown;
    connect(f.context->dialogs(), &DialogHost::openRequested, this,
            [&](int id, const QUrl&, const QVariantMap& properties) {
                shown = properties;
                f.context->dialogs()->finish(id, answer);
            });
    decider->goBack();
    QCOMPARE(shown.value("title").toString(), "Uygulamadan Çık");
    QCOMPARE(shown.value("text").toString(), "Uygulamadan çıkmak istiyor musunuz?");
    QCOMPARE(shown.value("yesText").toString(), "Evet");
    QCOMPARE(shown.value("noText").toString(), "Hayır");
    QCOMPARE(quit.count(), quits ? 1 : 0);
    QCOMPARE(f.nav()->current(), decider);
}

QTEST_GUILESS_MAIN(TestStartupDecider)
#include "tst_startup_decider.moc"
