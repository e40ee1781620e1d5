// The player verifies a stream's certificate unless the user trusts its host
// (the certificate rule): real libmpv on the lab's HTTPS server, whose
// certificate is self-signed for 127.0.0.1 and localhost.
#include "platform/http.h"
#include "playback/fullscreen_player_screen.h"
#include "support/app_fixture.h"
#include "support/labserver.h"
#include "ui/app_context.h"
#include "ui/navigator.h"
#include "ui/player.h"
#include "ui/routes.h"

#include <QTest>

using namespace korvala;

// Each row trusts a list of host names, opens one HTTPS stream of the lab under a chosen name in
// the full-screen player, and expects it to play only when that name is trusted.
class TestStreamTlsView : public QObject {
    Q_OBJECT
private slots:
    // Every row needs the lab server; if it fails to start, its error text is shown in the
    // failure.
    void initTestCase() { QVERIFY2(m_lab.start(), qPrintable(m_lab.errorString())); }

    void selfSignedStreams_data() {
        QTest::addColumn<QString>("host"); // the host name the address uses
        QTest::addColumn<QStringList>("trusted");
        QTest::addColumn<bool>("plays");
        QTest::newRow("trusted host") << "127.0.0.1" << QStringList{"127.0.0.1"} << true;
        QTest::newRow("trusted host, HLS") << "localhost" << QStringList{"localhost"} << true;
        QTest::newRow("untrusted host") << "localhost" << QStringList{"127.0.0.1"} << false;
        QTest::newRow("nothing trusted") << "127.0.0.1" << QStringList{} << false;
    }
    void selfSignedStreams() {
        QFETCH(QString, host);
        QFETCH(QStringList, trusted);
        QFETCH(bool, plays);
        AppOptions options;
        options.playerTimeoutSeconds = 4;
        test::AppWindow w({}, {}, options);
        QVERIFY(QTest::qWaitForWindowExposed(&w.view));
        w.context->http().updateAllowedHosts(HttpClientFactory::TrustSource::Tool, trusted);
        // Only the row whose tag contains "HLS" opens the playlist. The host is then replaced with
        // the row's name, so the same server is reached under either name.
        QUrl address = m_lab.https(QString(QTest::currentDataTag()).contains("HLS") ? "/media/hls/index.m3u8"
                                                                                    : "/media/live.ts");
        address.setHost(host);
        const QString path = address.path();
        m_lab.requests(path, true);
        const ChannelEntry entry{{ChannelEntry::Field::Url, address.toString()},
                                 {ChannelEntry::Field::Name, QStringLiteral("TLS")},
                                 {ChannelEntry::Field::Type, QStringLiteral("Live")}};
        w.context->routes().openPlayer({entry}, 0, 0, {});
        auto* screen = w.currentAs<FullscreenPlayerScreen>();
        QVERIFY(screen);
        // Waits up to 30 s for either an error or a first frame, whichever comes first, before the
        // outcome is compared with the row.
        QTRY_VERIFY_WITH_TIMEOUT(screen->hasError() || (screen->player() && screen->player()->hasFrame()),
                                 30000);
        QCOMPARE(!screen->hasError(), plays);
        // Refused in the handshake: the lab never saw a request for the stream.
        QCOMPARE(m_lab.requests(path).isEmpty(), !plays);
        w.screenshot(plays ? "tls_trusted.png" : "tls_refused.png");
    }

private:
    test::LabServer m_lab;
};

QTEST_MAIN(TestStreamTlsView)
#include "tst_stream_tls_view.moc"
