/*
 * Tests the StartupDecider, which picks the first screen from the stored profiles and the active
 * address: the editor, a dashboard, or itself as a chooser of profile tiles. Each test builds a
 * Fixture on a temporary data folder, restarts the context and takes the decider from the
 * navigator. Dialogs are answered by a scripted answer callback set on the fixture, and the
 * fixture collects the names of shown dialog views and the snack texts for the checks. The PIN
 * keypad is also tested on its own, and so is the exit question asked on back.
 */
#include "browse/dashboard_screen.h"
#include "platform/preferences.h"
#include "profiles/profile_store.h"
#include "profiles/startup_decider.h"
#include "profiles/welcome_screen.h"
#include "support/app_fixture.h"
#include "support/testsupport.h"
#include "ui/app_context.h"
#include "ui/app_dialogs.h"
#include "ui/dialog_host.h"
#include "ui/navigator.h"
#include "ui/pin_prompt.h"

#include <QAbstractItemModelTester>
#include <QColor>
#include <QSignalSpy>
#include <QTest>

using namespace korvala;

namespace {

// The PIN hashed into protected profiles; the right-PIN case types it on the keypad.
const QString kPin = "4321";

// Only the name, the address and the PIN field are filled: a protected profile holds
// _hashPin(kPin), an open one an empty string, and the other fields stay empty.
ProfileRecord profile(const QString& name, const QString& url, bool withPin) {
    return ProfileRecord{name, url, {}, {}, withPin ? _hashPin(kPin) : QString(), {}};
}

// A context on a temporary data folder with the given stored state.
struct Fixture : test::AppFixture {
    // With storeProfiles false the base fixture gets an empty list, whatever profiles are passed.
    Fixture(const QList<ProfileRecord>& profiles, const QString& activeUrl, bool storeProfiles = true)
        : test::AppFixture({}, storeProfiles ? profiles : QList<ProfileRecord>{}, activeUrl) {}
    // Restarting makes the context choose its first screen again. The result is null when the
    // current screen is not a StartupDecider, so callers verify it before use.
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

// Rules the rows encode: no profiles opens the editor; no active address with one open profile
// opens its dashboard; an active profile with a PIN shows the chooser, and one without a PIN opens
// its dashboard. An active address that matches no profile defers to the first profile: without a
// PIN the dashboard opens with the unknown active address itself, and with a PIN the chooser
// appears.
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
    // Chooser case: after a short wait the decider must still be the current screen, so no switch
    // was scheduled.
    default:
        QTest::qWait(20);
        QCOMPARE(f.nav()->current(), decider); // the chooser stays
    }
    // In every case the chosen screen replaces the decider rather than stacking on it.
    QCOMPARE(f.nav()->depth(), 1);
}

void TestStartupDecider::chooserTilesMarkTheActiveProfile() {
    ProfileRecord b = profile("B", "http://127.0.0.1:9/b", true);
    b.iconCode = "61858";
    b.color = "E53935";
    Fixture f({profile("A", "http://127.0.0.1:9/a", false), b}, b.url);
    StartupDecider* decider = f.start();
    ProfileTileModel* tiles = decider->tiles();
    // The fatal tester checks the model's consistency for as long as it lives and aborts the test
    // on the first breach.
    QAbstractItemModelTester tester(tiles, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const auto at = [tiles](int row, ProfileTileModel::Role role) {
        return tiles->data(tiles->index(row), role);
    };
    QCOMPARE(tiles->rowCount(), 2);
    QCOMPARE(at(0, ProfileTileModel::NameRole).toString(), "A");
    QCOMPARE(at(0, ProfileTileModel::IsCurrentRole).toBool(), false);
    QCOMPARE(at(0, ProfileTileModel::HasPinRole).toBool(), false);
    // No stored look: the first icon in amber.
    QCOMPARE(at(0, ProfileTileModel::ColorRole).value<QColor>(), QColor(0xFF, 0xC1, 0x07));
    // The glyph is the first table entry's code point as a single character.
    QCOMPARE(at(0, ProfileTileModel::GlyphRole).toString(), QString(QChar(kProfileIcons[0].codePoint)));
    QCOMPARE(at(1, ProfileTileModel::NameRole).toString(), "B");
    QCOMPARE(at(1, ProfileTileModel::IsCurrentRole).toBool(), true);
    QCOMPARE(at(1, ProfileTileModel::HasPinRole).toBool(), true);
    // The stored colour text "E53935" is read as RGB hex, giving red E5, green 39 and blue 35.
    QCOMPARE(at(1, ProfileTileModel::ColorRole).value<QColor>(), QColor(0xE5, 0x39, 0x35));
    QCOMPARE(at(1, ProfileTileModel::GlyphRole).toString(), QString(QChar(61858)));
}

// Row 0 is A, which has no PIN, so it opens without any dialog even though B was the active
// profile.
void TestStartupDecider::profileWithoutPinOpensAtOnce() {
    Fixture f({profile("A", "http://127.0.0.1:9/a", false), profile("B", "http://127.0.0.1:9/b", true)},
              "http://127.0.0.1:9/b");
    StartupDecider* decider = f.start();
    decider->selectProfile(0);
    QTRY_VERIFY(f.nav()->currentAs<DashboardScreen>());
    QCOMPARE(f.nav()->currentAs<DashboardScreen>()->profileUrl(), "http://127.0.0.1:9/a");
    QCOMPARE(f.nav()->depth(), 1); // back cannot return to the chooser
    QVERIFY(f.shown.isEmpty());
    QCOMPARE(ProfileStore(f.context->preferences(), test::defaultScrambler()).activeUrl(),
             "http://127.0.0.1:9/a");
    // A fresh Preferences on the same folder reads only what is on disk, so this shows the address
    // was written out and not merely held in memory.
    Preferences onDisk(f.dir.path()); // stored before the dashboard opened
    QCOMPARE(ProfileStore(onDisk, test::defaultScrambler()).activeUrl(), "http://127.0.0.1:9/a");
}

void TestStartupDecider::pinEntry_data() {
    QTest::addColumn<QString>("typed"); // "cancel" dismisses the keypad
    QTest::addColumn<bool>("opens");
    QTest::addColumn<bool>("wrongPinMessage");
    QTest::newRow("right PIN") << kPin << true << false;
    QTest::newRow("wrong PIN") << "1111" << false << true;
    QTest::newRow("cancelled") << "cancel" << false << false;
}

// Row 1 is B, which is protected. The answer callback records the keypad's title and either types
// the digits or dismisses the keypad.
void TestStartupDecider::pinEntry() {
    QFETCH(QString, typed);
    QFETCH(bool, opens);
    QFETCH(bool, wrongPinMessage);
    Fixture f({profile("A", "http://127.0.0.1:9/a", false), profile("B", "http://127.0.0.1:9/b", true)},
              "http://127.0.0.1:9/b");
    StartupDecider* decider = f.start();
    QString title;
    f.answer = [&](DialogState* dialog) {
        auto* state = qobject_cast<PinPrompt*>(dialog);
        QVERIFY(state);
        title = state->title();
        // "cancel" is a marker in the data, not digits to type.
        if (typed == "cancel") {
            state->dismiss();
            return;
        }
        for (const QChar c : typed)
            state->addDigit(QString(c));
    };
    decider->selectProfile(1);
    // The decider's operation ends after the keypad closed and the PIN was judged.
    QVERIFY(test::waitIdle(decider));
    QCOMPARE(f.shown, QStringList{"PinPromptDialog.qml"});
    QCOMPARE(title, "PIN Girin");
    // B was already the active profile, so the stored active address is the same in both branches;
    // only the current screen tells success from refusal.
    if (opens) {
        QVERIFY(f.nav()->currentAs<DashboardScreen>());
        QCOMPARE(ProfileStore(f.context->preferences(), test::defaultScrambler()).activeUrl(),
                 "http://127.0.0.1:9/b");
    } else {
        QCOMPARE(f.nav()->current(), decider);
        QCOMPARE(ProfileStore(f.context->preferences(), test::defaultScrambler()).activeUrl(),
                 "http://127.0.0.1:9/b");
    }
    // Only a wrong PIN shows a snack; a cancelled keypad shows none.
    QCOMPARE(f.snacks, wrongPinMessage ? QStringList{"Hatalı PIN"} : QStringList{});
}

// Trace of the keypad rules: removing from an empty entry does nothing; 1 and 2, then a removal,
// leave "1"; "x" is ignored; 3 and 4 give "134"; 6 makes the fourth digit, "1346". After that,
// presses and removals are ignored during a pause, and completed is emitted once with the digits.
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
    // Completion is deferred, so nothing has been emitted right after the fourth digit.
    QCOMPARE(done.count(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 1000);
    QCOMPARE(done.first().at(0).toString(), "1346");
}

void TestStartupDecider::backAsksBeforeExit_data() {
    QTest::addColumn<int>("answer"); // 0 no, 1 yes, -1 dismissed
    QTest::addColumn<bool>("quits");
    QTest::newRow("no") << 0 << false;
    QTest::newRow("dismissed") << -1 << false;
    QTest::newRow("yes") << 1 << true;
}

// The only profile is protected and no address is active, so the chooser is shown. Back asks for
// confirmation; only a yes emits quitRequested, and the decider stays current whatever the answer.
void TestStartupDecider::backAsksBeforeExit() {
    QFETCH(int, answer);
    QFETCH(bool, quits);
    Fixture f({profile("B", "http://127.0.0.1:9/b", true)}, "");
    StartupDecider* decider = f.start();
    QSignalSpy quit(f.context.get(), &AppContext::quitRequested);
    QStringList texts;
    f.answer = [&](DialogState* dialog) {
        auto* confirm = qobject_cast<ConfirmState*>(dialog);
        QVERIFY(confirm);
        texts << confirm->title() << confirm->text() << confirm->yesText() << confirm->noText();
        // A negative answer dismisses the question; 0 and 1 answer no and yes.
        if (answer < 0)
            confirm->dismiss();
        else
            confirm->answer(answer == 1);
    };
    decider->goBack();
    QVERIFY(test::waitIdle(decider));
    QCOMPARE(texts, (QStringList{"Uygulamadan Çık", "Uygulamadan çıkmak istiyor musunuz?", "Evet", "Hayır"}));
    QCOMPARE(quit.count(), quits ? 1 : 0);
    QCOMPARE(f.nav()->current(), decider);
}

QTEST_GUILESS_MAIN(TestStartupDecider)
#include "tst_startup_decider.moc"
