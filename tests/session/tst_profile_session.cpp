// The open profile's guide and trust: what a profile switch resets, and what
// the guide's host may never take away.
#include "guide/epg_service.h"
#include "platform/clock.h"
#include "platform/http.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"
#include "profiles/profile_store.h"
#include "session/profile_session.h"
#include "support/app_fixture.h"
#include "support/labserver.h"
#include "support/testsupport.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

#include <qcoro/qcoronetworkreply.h>

using namespace korvala;

class TestProfileSession : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY2(m_lab.start(), qPrintable(m_lab.errorString())); }
    void aProfileWithoutAGuideShowsNoOtherGuide();
    void theGuideKeepsTheProfileHostsTrusted();

private:
    test::LabServer m_lab;
};

void TestProfileSession::aProfileWithoutAGuideShowsNoOtherGuide() {
    test::TempDataDir dir;
    Preferences prefs(dir.path());
    HttpClientFactory http;
    Clock clock;
    ProfileSession session(&http, &prefs, &clock);

    const QString a = m_lab.http("/m3u/small.m3u").toString();
    session.begin(a);
    session.loaded(a, Catalogue{}, m_lab.http("/epg/guide.xml").toString());
    QTRY_VERIFY_WITH_TIMEOUT(session.guide().isLoaded(), 20000);

    // The same profile again (a language change rebuilds its dashboard): the guide stays.
    session.begin(a);
    QVERIFY(session.guide().isLoaded());

    // Another profile, whose source names no guide: nothing of the first one's shows.
    const QString b = m_lab.http("/m3u/small-noguide.m3u").toString();
    session.begin(b);
    QVERIFY(!session.guide().isLoaded());
    session.loaded(b, Catalogue{}, QString());
    QVERIFY(!session.guide().isLoaded());
    QVERIFY(!session.guide().isLoading());
    QCOMPARE(session.guide().loadedUrl(), QString());
}

void TestProfileSession::theGuideKeepsTheProfileHostsTrusted() {
    // A profile on the lab's HTTPS server under the name localhost (a
    // self-signed certificate on a port other than 443), its guide on 127.0.0.1.
    test::AppFixture f;
    const QString profile = m_lab.httpsLocalhost("/m3u/small.m3u").toString();
    ProfileRecord record;
    record.name = "TLS";
    record.url = profile;
    _syncAllowedHosts(f.context->http(), {record});
    f.prefs().setString(keys::kEpgUrlOverride, m_lab.https("/epg/guide.xml").toString());

    ProfileSession& session = f.context->session();
    session.begin(profile);
    session.loaded(profile, Catalogue{}, QString());
    QTRY_VERIFY_WITH_TIMEOUT(session.guide().isLoaded(), 20000);
    QCOMPARE(f.context->http().allowedHosts(), (QStringList{"127.0.0.1", "localhost"}));

    // After the guide started, a logo or a try again on the profile's host
    // still passes the certificate rule.
    QNetworkReply* reply = f.context->network()->get(makeRequest(m_lab.httpsLocalhost("/m3u/small.m3u")));
    QCoro::waitFor(qCoro(reply).waitForFinished(std::chrono::seconds(20)));
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    reply->deleteLater();
}

QTEST_GUILESS_MAIN(TestProfileSession)
#include "tst_profile_session.moc"
