// The guide settings on the lab: saving and reloading the user's guide
// address, with the guide service's real loads, failures and time limit.
#include "guide/epg_service.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"
#include "session/profile_session.h"
#include "settings/epg_settings_screen.h"
#include "support/app_fixture.h"
#include "support/labserver.h"
#include "ui/app_context.h"
#include "ui/navigator.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <qcoro/qcorotask.h>

using namespace korvala;

namespace {

struct Settings : test::AppFixture {
    EpgSettingsScreen* screen = nullptr;
    explicit Settings(const QString& stored = {}) {
        if (!stored.isNull()) {
            prefs().setString(keys::kEpgUrlOverride, stored);
            prefs().flush();
        }
    }
    EpgSettingsScreen* open() {
        context->routes().openSettings();
        context->routes().openEpgSettings();
        screen = currentAs<EpgSettingsScreen>();
        return screen;
    }
    QJsonValue storedValue() const {
        QFile f(prefs().filePath());
        const QJsonObject o =
            f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object() : QJsonObject();
        return o.value(keys::kEpgUrlOverride);
    }
    void loadFirst(const QString& url) { QCoro::waitFor(context->epg().loadEpg(url)); }
};

} // namespace

class TestEpgSettingsScreen : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY2(m_lab.start(), qPrintable(m_lab.errorString())); }
    void opensWithTheStoredAddressAndState();
    void save_data();
    void save();
    void emptyAddressBringsThePlaylistGuideBack();
    void loadedAddressLoadsAgain();
    void clearEmptiesTheFieldOnly();
    void closedWhileLoading();
    void refreshSchedule();
    void severalAddresses();
    void timeOffsetPerProfile();

private:
    test::LabServer m_lab;
};

void TestEpgSettingsScreen::opensWithTheStoredAddressAndState() {
    {
        Settings f;
        f.open();
        QCOMPARE(f.screen->urlText(), QString());
        QCOMPARE(f.screen->status(), EpgSettingsScreen::Info);
        QCOMPARE(f.screen->statusLine(), f.context->t("no_epg_data"));
    }
    Settings f(m_lab.http("/epg/guide.xml").toString());
    f.loadFirst(m_lab.http("/epg/guide.xml").toString());
    f.open();
    QCOMPARE(f.screen->urlText(), m_lab.http("/epg/guide.xml").toString());
    QCOMPARE(f.screen->status(), EpgSettingsScreen::Loaded);
    QCOMPARE(f.screen->statusText(), f.context->t("epg_loaded"));
    QCOMPARE(f.screen->statusLine(), f.context->t("epg_loaded"));
}

void TestEpgSettingsScreen::save_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("errorKey"); // the text key of the error; "any": some error; empty when loaded
    QTest::addColumn<int>("timeoutMs");
    const QString lab = m_lab.http().toString();
    QTest::newRow("the lab's guide, with blanks around")
        << "  " + lab + "/epg/guide.xml\t" << int(EpgSettingsScreen::Loaded) << "" << 60000;
    QTest::newRow("gzip") << lab + "/epg/guide.xml.gz" << int(EpgSettingsScreen::Loaded) << "" << 60000;
    QTest::newRow("broken XML") << lab + "/epg/broken.xml" << int(EpgSettingsScreen::Failed) << "any"
                                << 60000;
    QTest::newRow("an HTML page") << lab + "/html/guide" << int(EpgSettingsScreen::Failed) << "any" << 60000;
    QTest::newRow("no scheme") << QString(lab).remove("http://") + "/epg/guide.xml"
                               << int(EpgSettingsScreen::Failed) << "epg_invalid_url" << 60000;
    QTest::newRow("never answers") << lab + "/hang" << int(EpgSettingsScreen::Failed) << "epg_load_failed"
                                   << 500;
}

void TestEpgSettingsScreen::save() {
    QFETCH(QString, typed);
    QFETCH(int, status);
    QFETCH(QString, errorKey);
    QFETCH(int, timeoutMs);
    Settings f;
    f.context->epg().setRequestTimeoutMs(timeoutMs);
    f.open();
    f.screen->setUrlText(typed);
    f.screen->save();
    if (errorKey != "epg_invalid_url") { // refused before any request
        QCOMPARE(f.screen->status(), EpgSettingsScreen::Loading);
        QCOMPARE(f.screen->statusLine(), f.context->t("epg_loading"));
    }
    QVERIFY(test::waitIdle(f.screen, 20000));

    // Stored trimmed, as a list, before the load.
    QCOMPARE(f.storedValue(), QJsonValue(QJsonArray{typed.trimmed()}));
    QCOMPARE(int(f.screen->status()), status);
    const QString expected = errorKey.isEmpty() ? f.context->t("epg_loaded") : f.context->epg().error();
    QCOMPARE(f.screen->statusText(), expected);
    QCOMPARE(f.screen->statusLine(), expected);
    if (errorKey == "any")
        QVERIFY(!f.context->epg().error().isEmpty());
    else if (!errorKey.isEmpty())
        QCOMPARE(f.context->epg().error(), f.context->t(errorKey));
    // The field keeps what was typed.
    QCOMPARE(f.screen->urlText(), typed);
}

// Clearing the address goes back to the playlist's own guide at once, and
// the error of the address that was cleared goes with it; without a guide of
// the playlist there is none, and no error either.
void TestEpgSettingsScreen::emptyAddressBringsThePlaylistGuideBack() {
    const QString announced = m_lab.http("/epg/guide.xml.gz").toString();
    const QString broken = m_lab.http("/status/404").toString();
    for (const QString& playlistGuide : {announced, QString()}) {
        Settings f(broken);
        f.context->session().loaded("http://lab/playlist.m3u", Catalogue(), playlistGuide);
        f.open();
        f.screen->reload();
        QVERIFY(test::waitIdle(f.screen));
        QCOMPARE(f.screen->status(), EpgSettingsScreen::Failed);

        f.screen->setUrlText("   ");
        f.screen->save();
        QVERIFY(test::waitIdle(f.screen));
        QCOMPARE(f.storedValue(), QJsonValue(QJsonArray()));
        if (playlistGuide.isEmpty()) {
            QCOMPARE(f.screen->status(), EpgSettingsScreen::Info);
            QVERIFY(f.context->epg().error().isEmpty());
            QVERIFY(!f.context->epg().isLoaded());
        } else {
            QTRY_COMPARE(f.screen->status(), EpgSettingsScreen::Loaded);
            QCOMPARE(f.context->epg().loadedUrl(), announced);
            f.screen->reload(); // loads the playlist's guide again
            QVERIFY(test::waitIdle(f.screen));
            QCOMPARE(f.screen->status(), EpgSettingsScreen::Loaded);
        }
    }
}

void TestEpgSettingsScreen::loadedAddressLoadsAgain() {
    const QString guide = m_lab.http("/epg/guide.xml").toString();
    Settings f(guide);
    f.loadFirst(guide);
    f.open();
    m_lab.requests("/epg/", true);
    f.screen->save();
    QVERIFY(test::waitIdle(f.screen));
    QCOMPARE(m_lab.requests("/epg/guide.xml").size(), 1);
    f.screen->reload();
    QVERIFY(test::waitIdle(f.screen));
    QCOMPARE(m_lab.requests("/epg/guide.xml").size(), 2);
    QVERIFY(f.context->epg().isLoaded());
    QCOMPARE(f.screen->statusText(), f.context->t("epg_loaded"));

    // A second save while the first still loads: the newer one has the last word.
    f.screen->setUrlText(m_lab.http("/delay/1/epg/broken.xml").toString());
    f.screen->save();
    f.screen->setUrlText(guide);
    f.screen->save();
    QVERIFY(test::waitIdle(f.screen, 20000));
    QVERIFY(f.context->epg().isLoaded());
    QCOMPARE(f.screen->statusText(), f.context->t("epg_loaded"));
}

void TestEpgSettingsScreen::clearEmptiesTheFieldOnly() {
    const QString guide = m_lab.http("/epg/guide.xml").toString();
    Settings f(guide);
    f.open();
    f.screen->clearUrl();
    QCOMPARE(f.screen->urlText(), QString());
    QCOMPARE(f.storedValue(), QJsonValue(guide));
}

void TestEpgSettingsScreen::closedWhileLoading() {
    Settings f;
    f.open();
    QPointer<EpgSettingsScreen> screen = f.screen;
    screen->setUrlText(m_lab.http("/delay/1/epg/guide.xml").toString());
    screen->save();
    QVERIFY(f.context->epg().isLoading());
    screen->goBack();
    QTRY_VERIFY(!screen);
    // The load goes on without the screen and ends normally.
    QTRY_VERIFY_WITH_TIMEOUT(f.context->epg().isLoaded(), 20000);
    QCOMPARE(f.currentName(), "SettingsScreen");
}

// The schedule is one of four choices, stored at once; anything else is refused.
void TestEpgSettingsScreen::refreshSchedule() {
    Settings f;
    EpgSettingsScreen* screen = f.open();
    QCOMPARE(screen->refreshHours(), 12);
    QSignalSpy changed(screen, &EpgSettingsScreen::refreshHoursChanged);
    for (int hours : {6, 0, 24}) {
        screen->setRefreshHours(hours);
        QCOMPARE(screen->refreshHours(), hours);
        QFile file(f.prefs().filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QJsonDocument::fromJson(file.readAll()).object().value(keys::kRefreshHours).toInt(-1),
                 hours);
    }
    screen->setRefreshHours(7);
    QCOMPARE(screen->refreshHours(), 24);
    QCOMPARE(changed.count(), 3);
}

// Several sources: blanks skipped, a failing source and a refused address
// named under the loaded guide, nothing asked for the refused one.
void TestEpgSettingsScreen::severalAddresses() {
    Settings f;
    f.open();
    m_lab.requests("/", true);
    const QString typed = m_lab.http("/status/404").toString() + " , ;" +
                          m_lab.http("/epg/guide.xml.gz").toString() + "; file:///etc/hosts";
    f.screen->setUrlText(typed);
    f.screen->save();
    QVERIFY(test::waitIdle(f.screen, 20000));
    QCOMPARE(f.storedValue(),
             QJsonValue(QJsonArray{m_lab.http("/status/404").toString(),
                                   m_lab.http("/epg/guide.xml.gz").toString(), "file:///etc/hosts"}));
    QCOMPARE(f.screen->status(), EpgSettingsScreen::Loaded);
    const QStringList lines = f.screen->statusLine().split('\n');
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0], f.context->t("epg_loaded"));
    QVERIFY2(lines[1].contains("HTTP 404") && lines[1].contains(" 1 "), qPrintable(lines[1]));
    QVERIFY2(lines[2].endsWith(f.context->t("epg_bad_scheme")), qPrintable(lines[2]));
    QCOMPARE(m_lab.requests("/status/404").size(), 1);
    QCOMPARE(m_lab.requests("/epg/guide.xml.gz").size(), 1);

    // A stored single string (as kept before lists) reads as a list of one.
    Settings old(m_lab.http("/epg/guide.xml").toString());
    QCOMPARE(guideAddressOverride(old.prefs()), QStringList{m_lab.http("/epg/guide.xml").toString()});
}

// The offset is the open profile's, in half hours within -12..+14, stored by
// save and used by the guide's next load.
void TestEpgSettingsScreen::timeOffsetPerProfile() {
    Settings f;
    // The playlist's own correction (tvg-shift on #EXTM3U) adds to the user's.
    Catalogue withShift;
    withShift.epgShift = "+1";
    f.context->session().loaded("http://lab/a.m3u", withShift, m_lab.http("/epg/guide.xml").toString());
    f.open();
    QCOMPARE(f.screen->offsetMinutes(), 0);
    f.screen->stepOffset(5);
    QCOMPARE(f.screen->offsetText(), QString("+2,5 saat"));
    f.screen->stepOffset(-100);
    QCOMPARE(f.screen->offsetMinutes(), -720);
    f.screen->stepOffset(100);
    QCOMPARE(f.screen->offsetMinutes(), 840);
    f.screen->stepOffset(-49);
    QCOMPARE(f.screen->offsetText(), QString("−10,5 saat"));
    f.screen->save();
    QVERIFY(test::waitIdle(f.screen, 20000));
    QCOMPARE(f.context->epg().shift().defaultMs, (-630LL + 60) * 60 * 1000);
    QVERIFY(f.context->epg().isLoaded());

    // Another profile has its own (none); the first keeps it.
    f.context->session().loaded("http://lab/b.m3u", Catalogue(), QString());
    QCOMPARE(f.context->session().guideOffsetMinutes(), 0);
    f.context->session().loaded("http://lab/a.m3u", Catalogue(), QString());
    QCOMPARE(f.context->session().guideOffsetMinutes(), -630);
}

QTEST_MAIN(TestEpgSettingsScreen)
#include "tst_epg_settings_screen.moc"
