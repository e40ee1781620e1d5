// A few thousand broken requests against the set-up server: random bytes,
// cut request lines and headers, lying lengths, broken chunked bodies and
// slow senders. Afterwards a valid submission still passes, every connection
// is gone, memory has not grown, and no output line holds the PIN or a field.
#include "profiles/qr_setup_service.h"
#include "profiles/qr_setup_submission.h"
#include "support/http_client.h"
#include "support/logcapture.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTest>

#include <memory>
#include <vector>

using namespace korvala;

namespace {

const QString kPin = QStringLiteral("7391");
const QStringList kSecrets{QStringLiteral("fuzz-secret-pass"), QStringLiteral("gizli-sunucu.example"),
                           QStringLiteral("kullanici-fuzz")};

// A submission with the right PIN, sealed with key. The broken requests
// carry the same secrets sealed with a key of their own: no mutation makes a
// tag the server's key would make, so none turns into an accepted profile or
// a wrong PIN, and the PIN is still there for the valid submission at the end.
QByteArray submission(const QByteArray& key) {
    return test::qrSeal(QJsonObject{{"pin", kPin},
                                    {"type", "xtream"},
                                    {"name", "Fuzz"},
                                    {"server", "http://" + kSecrets[1] + ":8080"},
                                    {"user", kSecrets[2]},
                                    {"pass", kSecrets[0]}},
                        key);
}

const QByteArray& brokenKey() {
    static const QByteArray key = newSetupKey();
    return key;
}

QByteArray request(const QByteArray& body, const QByteArray& extraHead = {}) {
    return "POST /submit?pin=" + kPin.toLatin1() +
           " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n" + extraHead +
           "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// One broken request of the given kind.
QByteArray brokenRequest(QRandomGenerator& random, int kind) {
    const QByteArray body = submission(brokenKey());
    const QByteArray valid = request(body);
    switch (kind) {
    case 0: { // random bytes
        QByteArray bytes(random.bounded(1, 3000), '\0');
        for (char& c : bytes)
            c = char(random.bounded(256));
        return bytes;
    }
    case 1: // cut anywhere: request line, headers or body
        return valid.left(random.bounded(1, int(valid.size())));
    case 2: { // mutated: bytes changed, removed or doubled, blanks and line ends inserted
        QByteArray bytes = valid;
        for (int i = random.bounded(1, 8); i > 0; --i) {
            const int at = random.bounded(int(bytes.size()));
            switch (random.bounded(4)) {
            case 0:
                bytes[at] = char(random.bounded(256));
                break;
            case 1:
                bytes.remove(at, random.bounded(1, 20));
                break;
            case 2:
                bytes.insert(at,
                             QByteArrayView("\r\n\0 :\t\r", 7).sliced(random.bounded(7), 1).toByteArray());
                break;
            case 3:
                bytes.insert(at, bytes.mid(at, random.bounded(1, 40)));
                break;
            }
        }
        return bytes;
    }
    case 3: { // lying Content-Length: more or less than sent, several, signs
        const QList<QByteArray> lengths{QByteArray::number(body.size() + random.bounded(1, 5000)),
                                        QByteArray::number(qMax(0, int(body.size()) - random.bounded(1, 50))),
                                        "-1",
                                        "+10",
                                        "0x20",
                                        "99999999999999999999",
                                        "10, 20",
                                        ""};
        const QByteArray length = lengths.at(random.bounded(int(lengths.size())));
        QByteArray head = "POST /submit HTTP/1.1\r\nHost: x\r\nContent-Length: " + length + "\r\n";
        if (random.bounded(3) == 0)
            head += "Content-Length: 5\r\n";
        return head + "\r\n" + body;
    }
    case 4: { // broken chunked bodies
        const QList<QByteArray> bodies{
            "zz\r\n" + body + "\r\n0\r\n\r\n",
            QByteArray::number(body.size() + 10, 16) + "\r\n" + body + "\r\n0\r\n\r\n",
            QByteArray::number(body.size(), 16) + "\r\n" + body + "0\r\n\r\n",
            "ffffffffffffffff\r\n" + body,
            "-5\r\n" + body,
            QByteArray::number(body.size(), 16) + ";ext=" + QByteArray(3000, 'e') + "\r\n" + body,
            QByteArray::number(body.size(), 16) + "\r\n" + body +
                "\r\n0\r\nTrailer: " + QByteArray(20000, 't'),
        };
        QByteArray head = "POST /submit HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n";
        if (random.bounded(4) == 0)
            head += "Content-Length: 10\r\n";
        return head + "\r\n" + bodies.at(random.bounded(int(bodies.size())));
    }
    default: { // odd request lines
        const QList<QByteArray> lines{"GET\r\n\r\n",
                                      "GET / HTTP/9\r\n\r\n",
                                      "BREW /pot HTTP/1.1\r\n\r\n",
                                      "GET /\x01 HTTP/1.1\r\n\r\n",
                                      "CONNECT a:1 HTTP/1.1\r\nHost: a\r\n\r\n",
                                      "GET / HTTP/1.1\r\n folded: x\r\n\r\n",
                                      "\r\n\r\n\r\nGET / HTTP/1.1\r\n\r\n",
                                      "GET / HTTP/1.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n\r\n",
                                      "GET /" + QByteArray(20000, 'a') + " HTTP/1.1\r\n\r\n"};
        return lines.at(random.bounded(int(lines.size())));
    }
    }
}

} // namespace

class TestQrSetupFuzz : public QObject {
    Q_OBJECT
private slots:
    void brokenRequestsLeaveTheServerWell();
};

void TestQrSetupFuzz::brokenRequestsLeaveTheServerWell() {
    QrSetupService service(0);
    HttpRequestLimits limits;
    limits.idleMs = 2000; // the default 10 s would only make the run long
    limits.lingerMs = 300;
    // Every client here is 127.0.0.1 and the run is long: the caps and the
    // deadline are checked in tst_qr_setup_service.
    limits.deadlineMs = 600'000;
    limits.maxConnections = 1000;
    limits.maxPerPeer = 1000;
    service.setLimits(limits);
    QStringList requestLog;
    service.setRequestLog([&](const QString& line) { requestLog << line; });
    int accepted = 0;
    QVERIFY(service
                .startServer("127.0.0.1", kPin, "tr",
                             [&](const QString&, const QString&) {
                                 ++accepted;
                                 return true;
                             })
                .ok);
    const quint16 port = service.port();
    test::LogCapture log;

    const quint32 seed = QRandomGenerator::global()->generate();
    qInfo("seed %u", seed);
    QRandomGenerator random(seed);
    const qint64 before = test::residentKiB();
    QElapsedTimer clock;
    clock.start();

    // Slow senders beside everything else: one byte of a valid request at a time.
    std::vector<std::unique_ptr<QTcpSocket>> slow;
    const QByteArray slowRequest =
        "GET /?lang=tr HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: " + QByteArray(60, 's') +
        "\r\nAccept: text/html\r\n\r\n";
    for (int i = 0; i < 4; ++i) {
        slow.push_back(std::make_unique<QTcpSocket>());
        slow.back()->connectToHost(QHostAddress::LocalHost, port);
    }

    constexpr int kRequests = 3000;
    constexpr int kBatch = 40; // below the listen backlog
    int answered = 0;
    int slowSent = 0;
    for (int done = 0; done < kRequests; done += kBatch) {
        std::vector<std::unique_ptr<QTcpSocket>> batch;
        for (int i = 0; i < kBatch; ++i) {
            auto socket = std::make_unique<QTcpSocket>();
            socket->connectToHost(QHostAddress::LocalHost, port);
            socket->write(brokenRequest(random, random.bounded(6)));
            batch.push_back(std::move(socket));
        }
        // Every request reaches the server; half the clients then wait a
        // moment for an answer or a close, the others leave at once.
        (void)QTest::qWaitFor(
            [&] {
                for (const auto& s : batch) {
                    if (s->state() == QAbstractSocket::ConnectingState ||
                        s->state() == QAbstractSocket::HostLookupState ||
                        (s->state() == QAbstractSocket::ConnectedState && s->bytesToWrite() > 0))
                        return false;
                }
                return true;
            },
            2000);
        (void)QTest::qWaitFor(
            [&] {
                for (size_t i = 0; i < batch.size(); i += 2) {
                    if (batch[i]->state() == QAbstractSocket::ConnectedState && !batch[i]->bytesAvailable())
                        return false;
                }
                return true;
            },
            100);
        for (auto& socket : batch) {
            if (socket->bytesAvailable())
                ++answered;
            socket->abort();
        }
        for (auto& s : slow) {
            if (s->state() == QAbstractSocket::ConnectedState && slowSent < slowRequest.size())
                s->write(slowRequest.mid(slowSent, 1));
        }
        ++slowSent;
    }
    const qint64 fuzzMs = clock.elapsed();

    // The slow senders finish their requests.
    for (auto& s : slow) {
        if (s->state() == QAbstractSocket::ConnectedState)
            s->write(slowRequest.mid(slowSent));
    }
    int slowAnswered = 0;
    for (auto& s : slow) {
        QByteArray got;
        if (QTest::qWaitFor([&] { return (got += s->readAll()).contains("\r\n\r\n"); }, 3000))
            ++slowAnswered;
    }

    // A valid submission from a well-behaved client still passes.
    const test::HttpAnswer ok =
        test::httpRequest("POST", QUrl(QStringLiteral("http://127.0.0.1:%1/submit").arg(port)),
                          submission(service.key()), "application/json");
    QCOMPARE(ok.status, 200);
    slow.clear();
    QTRY_COMPARE_WITH_TIMEOUT(service.openConnections(), 0, 5000);
    const qint64 after = test::residentKiB();
    qInfo("%d broken requests in %lld ms (%d answered before the client left), slow senders answered: %d, "
          "profiles accepted: %d, resident memory %lld -> %lld KiB, request log lines: %lld",
          kRequests, fuzzMs, answered, slowAnswered, accepted, before, after, qint64(requestLog.size()));
    QVERIFY2(after - before < 32 * 1024, qPrintable(QString::number(after - before)));
    QCOMPARE(slowAnswered, 4);
    QVERIFY(accepted >= 1);

    // Nothing secret in any line written meanwhile.
    const QJsonObject sealed = QJsonDocument::fromJson(submission(service.key())).object();
    QStringList secrets = kSecrets;
    secrets << kPin << sealed["data"].toString() << sealed["tag"].toString() << setupKeyText(service.key())
            << "pin=";
    const QStringList lines = requestLog + log.lines() + log.warnings();
    for (const QString& line : lines) {
        for (const QString& secret : secrets)
            QVERIFY2(!line.contains(secret), qPrintable(line));
    }
    for (const QString& line : log.matching("^\\[QR Setup\\]"))
        QVERIFY2(line.startsWith("[QR Setup] İstek işleme hatası: "), qPrintable(line));
}

QTEST_GUILESS_MAIN(TestQrSetupFuzz)
#include "tst_qr_setup_fuzz.moc"
