// The film download against the lab: every case checks the file left behind
// (its checksum against the lab's source), the note and the folder.
#include "browse/vod_download.h"
#include "platform/address_rule.h"
#include "platform/http.h"
#include "shell/shell_routes.h"
#include "support/app_fixture.h"
#include "support/http_client.h"
#include "support/labserver.h"
#include "support/localhttpserver.h"
#include "ui/app_context.h"
#include "ui/dialog_host.h"
#include "ui/download_list.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace korvala;

namespace {

// Resident memory of this process, in MiB.
double residentMiB() {
    // Linux exposes VmRSS here; where the file cannot be opened or the line is missing, 0 is
    // returned, and the memory check then compares 0 with 0.
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QRegularExpression rss(R"(VmRSS:\s+(\d+) kB)");
    const auto m = rss.match(QString::fromLatin1(status.readAll()));
    // The kernel reports kB, so dividing by 1024 gives MiB; for example, 40960 kB gives 40.0.
    return m.hasMatch() ? m.captured(1).toDouble() / 1024 : 0;
}

// Hex SHA-256 of a saved file, compared with the lab's digest of its source; an empty array is
// returned when the file cannot be opened.
QByteArray fileDigest(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Hashing from the device reads the file in pieces, so the 200 MB film is never loaded whole.
    hash.addData(&file);
    return hash.result().toHex();
}

// A small filesystem that is full after a few bytes, where the test may mount one.
struct SmallDisk {
    QString path;
    bool mounted = false;
    // The directory must exist before it can be mounted on; `mounted` records whether mount
    // succeeded, so the destructor only unmounts what this object mounted.
    explicit SmallDisk(const QString& where) : path(where) {
        QDir().mkpath(path);
        mounted = QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=1m", "tmpfs", path}) == 0;
    }
    ~SmallDisk() {
        if (mounted)
            QProcess::execute("umount", {path});
    }
};

// A film entry carries only its URL; tests that need headers set them on the returned entry.
ChannelEntry film(const QUrl& url) {
    return ChannelEntry{{ChannelEntry::Field::Url, url.toString()}};
}

// One call the app made to start a program, recorded in place of a real launch.
struct Launch {
    QString program;
    QStringList arguments;
};

// An app fixture with the desktop hooks replaced, which follows the newest row of the downloads
// list to record its percentages and progress texts.
struct Fixture : test::AppFixture {
    QString downloads;
    QList<Launch> launched;
    int id = 0;               // the last download's row in the downloads list
    QList<int> percents;      // every percentage its row showed
    QStringList unknownTexts; // what the row showed while the size was unknown
    std::function<void(DownloadList*, int)> onStart;

    // With no folder given, films go under the fixture's own dir/Downloads; noFolder makes the
    // hook return an empty string, as a system without a downloads folder would.
    explicit Fixture(AppOptions options = {}, const QString& downloadsFolder = {}, bool noFolder = false)
        : test::AppFixture(withDesktop(options, downloadsFolder, noFolder, this)) {
        downloads = downloadsFolder.isEmpty() ? dir.path() + "/Downloads" : downloadsFolder;
        DownloadList* list = context->downloads();
        // On each inserted row, the id at row 0 becomes the tracked download; the first text is
        // taken here because no size is known yet, and onStart lets a test attach to the row.
        QObject::connect(list, &QAbstractItemModel::rowsInserted, list, [this, list] {
            id = list->idAt(0);
            unknownTexts << text();
            if (onStart)
                onStart(list, id);
        });
        // Only changes to the tracked row while it runs are kept: a percent of 0 or more is
        // recorded as a value, and a negative one means the size is unknown, so the row's text is
        // recorded instead.
        QObject::connect(list, &QAbstractItemModel::dataChanged, list, [this, list](const QModelIndex& at) {
            const DownloadList::Item* item = list->item(id);
            if (at.row() != list->rowOf(id) || !item || item->state != DownloadList::State::Running)
                return;
            if (item->percent >= 0)
                percents << item->percent;
            else
                unknownTexts << text();
        });
    }
    // The row's progress text as the list shows it, taken through the model's data role rather
    // than the item.
    QString text() const {
        DownloadList* list = context->downloads();
        return list->data(list->index(list->rowOf(id)), DownloadList::ProgressTextRole).toString();
    }
    const DownloadList::Item* item() const { return context->downloads()->item(id); }
    static AppOptions withDesktop(AppOptions o, const QString& folder, bool noFolder, Fixture* self) {
        o.desktop.downloadsFolder = [self, folder, noFolder] {
            // noFolder wins over any folder, so the hook returns an empty string, which the "no
            // downloads folder" row expects to fail.
            return noFolder ? QString() : folder.isEmpty() ? self->dir.path() + "/Downloads" : folder;
        };
        // Records the launch and reports success without starting anything, so
        // openFolderAndCallerGone can check what would have run.
        o.desktop.startProgram = [self](const QString& program, const QStringList& arguments) {
            self->launched.append({program, arguments});
            return true;
        };
        return o;
    }
    // In this fixture the routes are ShellRoutes, which own the downloader whose running count the
    // tests wait on.
    VodDownloader* downloader() const { return static_cast<ShellRoutes&>(context->routes()).downloader(); }
    // Films are saved in a subfolder of the downloads folder, not in the downloads folder itself.
    QString folder() const { return downloads + "/Korvala IPTV"; }
    // Hidden files are listed too, so a partial file left behind would make a comparison fail.
    QStringList files() const { return QDir(folder()).entryList(QDir::Files | QDir::Hidden); }
    // Starts the download through the route, as the UI does, and returns false only if something
    // is still running after the timeout.
    bool download(const QString& name, const QUrl& url, int timeoutMs = 60000) {
        context->routes().openDownload(name, film(url));
        return QTest::qWaitFor([this] { return downloader()->running() == 0; }, timeoutMs);
    }
    // Red notes are collected in `snacks`, and the newest is taken; the green note is whatever the
    // dialog host currently shows.
    QString redNote() const { return snacks.isEmpty() ? QString() : snacks.last(); }
    SnackNote* greenNote() const { return dialogs()->currentNote(); }
};

} // namespace

class TestVodDownload : public QObject {
    Q_OBJECT
private slots:
    // One lab server serves every test slot; if it cannot start, all of them are skipped with its
    // error.
    void initTestCase() { QVERIFY2(m_lab.start(), qPrintable(m_lab.errorString())); }
    void downloads_data();
    void downloads();
    void largeFileKeepsMemoryFlat();
    void sameFilmTwice();
    void openFolderAndCallerGone();
    void namesAndExtensions_data();
    void namesAndExtensions();
    void guardedFilmSendsTheEntrysHeaders();
    void refusedAddresses_data();
    void refusedAddresses();
    void leftoverPartialFile();
    void redirects_data();
    void redirects();
    void internetZoneMark();

private:
    // The lab publishes the SHA-256 of each /big/<size> source at a matching .sha256 path; an
    // empty array is returned if no answer arrives within 60 s.
    QByteArray sourceDigest(qint64 size) {
        QNetworkAccessManager nam;
        QNetworkReply* reply =
            nam.get(QNetworkRequest(m_lab.http(QStringLiteral("/big/%1.sha256").arg(size))));
        if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, 60000))
            return {};
        const QByteArray digest = reply->readAll().trimmed();
        delete reply;
        return digest;
    }
    test::LabServer m_lab;
};

// file: the name the film is saved under (empty: nothing may be left);
// size: the lab source's length, for the checksum; note: "green", "red" or
// "" (none), with the red note's text after t("download_error") + ": ".
void TestVodDownload::downloads_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("file");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("red");
    // special selects a setup: "unknown" (no length declared), "stall", "cancel", "full" or
    // "nofolder". The red column holds the exact text, "*" for any non-empty text, or "t:" plus a
    // key to translate.
    QTest::addColumn<QString>("special");

    QTest::newRow("declared length") << "/big/3000000.mkv"
                                     << "Film.mkv" << qint64(3000000) << "green"
                                     << ""
                                     << "";
    // With nolength=1 the answer declares no Content-Length, so the row can show no percentage,
    // only a text.
    QTest::newRow("no declared length") << "/big/3000000.mkv?nolength=1"
                                        << "Film.mkv" << qint64(3000000) << "green"
                                        << ""
                                        << "unknown";
    QTest::newRow("redirect") << "/redirect/big/2000000.mkv"
                              << "Film.mkv" << qint64(2000000) << "green"
                              << ""
                              << "";
    // The body ends after 1,000,000 of its 3,000,000 bytes; the download must fail and leave no
    // part behind.
    QTest::newRow("cut mid-body") << "/big/3000000.mkv?cut=1000000"
                                  << "" << qint64(0) << "red"
                                  << "*"
                                  << "";
    QTest::newRow("cut mid-body, no length") << "/big/3000000.mkv?cut=1000000&nolength=1"
                                             << "" << qint64(0) << "red"
                                             << "*"
                                             << "";
    QTest::newRow("404") << "/status/404"
                         << "" << qint64(0) << "red"
                         << "Exception: HTTP 404"
                         << "";
    // The server goes quiet mid-body; with downloadStallMs set to 2000, the red note names those 2
    // s.
    QTest::newRow("stalled server") << "/big/3000000.mkv?stall=100000"
                                    << "" << qint64(0) << "red"
                                    << "no data received for 2 s"
                                    << "stall";
    // Here the silence comes before any header, and the same stall timeout must still end the
    // download.
    QTest::newRow("silent before the headers") << "/hang"
                                               << "" << qint64(0) << "red"
                                               << "no data received for 2 s"
                                               << "stall";
    // 50 MB sent at a limited rate lasts long enough for the cancel at 2 % to land mid-transfer; a
    // cancelled download shows no note.
    QTest::newRow("cancel mid-transfer") << "/big/50000000.mkv?rate=5000000"
                                         << "" << qint64(0) << ""
                                         << ""
                                         << "cancel";
    QTest::newRow("cancel waiting for headers") << "/hang"
                                                << "" << qint64(0) << ""
                                                << ""
                                                << "cancel";
    // The 3,000,000-byte film is larger than the 1 MiB that either the tmpfs or the simulated
    // limit allows.
    QTest::newRow("full disk") << "/big/3000000.mkv"
                               << "" << qint64(0) << "red"
                               << "*"
                               << "full";
    // A zero-length body counts as a failure with its own message, not as an empty film.
    QTest::newRow("empty answer") << "/big/0.mkv"
                                  << "" << qint64(0) << "red"
                                  << "t:download_empty"
                                  << "";
    // The folder hook returns an empty string, so the download fails before any folder is made.
    QTest::newRow("no downloads folder") << "/big/1000.mkv"
                                         << "" << qint64(0) << "red"
                                         << "Exception: downloads dir not found"
                                         << "nofolder";
}

void TestVodDownload::downloads() {
    QFETCH(QString, path);
    QFETCH(QString, file);
    QFETCH(qint64, size);
    QFETCH(QString, note);
    QFETCH(QString, red);
    QFETCH(QString, special);

    AppOptions options;
    // Only the stall rows shorten the timeout, to the 2 s their red texts name.
    if (special == "stall")
        options.downloadStallMs = 2000;
    test::TempDataDir disk;
    std::unique_ptr<SmallDisk> small;
    QString folder;
    // A real 1 MiB tmpfs is used where mount works (usually as root); otherwise downloadDiskBytes
    // makes the app treat the disk as full after 1 MiB.
    if (special == "full") {
        small = std::make_unique<SmallDisk>(disk.path() + "/small");
        folder = small->path;
        if (!small->mounted)
            options.downloadDiskBytes = 1 << 20; // no tmpfs here: a disk full after 1 MiB
    }
    Fixture f(options, folder, special == "nofolder");
    // Two triggers cover both cancel rows: a sized transfer is cancelled once its row shows 2 % or
    // more, and one still waiting for headers (percent below 0) is cancelled after 500 ms.
    if (special == "cancel") {
        f.onStart = [](DownloadList* list, int id) {
            // Once a few bytes are in, or while the headers are awaited: the
            // list's cancel button.
            QObject::connect(list, &QAbstractItemModel::dataChanged, list, [list, id] {
                const DownloadList::Item* item = list->item(id);
                if (item && item->state == DownloadList::State::Running && item->percent >= 2)
                    list->cancel(list->rowOf(id));
            });
            QTimer::singleShot(500, list, [list, id] {
                const DownloadList::Item* item = list->item(id);
                if (item && item->state == DownloadList::State::Running && item->percent < 0)
                    list->cancel(list->rowOf(id));
            });
        };
    }
    // The download returns once nothing is running, whatever the outcome, so a failed or cancelled
    // download still passes this check.
    QVERIFY(f.download("Film", m_lab.http(path)));
    // The row tells the outcome as the note does.
    QVERIFY(f.item());
    const DownloadList::State ended = f.item()->state;
    // Maps the note column to the row's end state: green to Done, red to Failed, and none to
    // Cancelled.
    QCOMPARE(ended, note == "green" ? DownloadList::State::Done
                    : note == "red" ? DownloadList::State::Failed
                                    : DownloadList::State::Cancelled);
    QCOMPARE(f.context->downloads()->running(), 0);
    // On success the row's detail is the saved file name; on failure the red note is the
    // translated prefix followed by that detail.
    if (note == "green")
        QCOMPARE(f.item()->detail, file);
    if (note == "red")
        QCOMPARE(f.context->t("download_error") + ": " + f.item()->detail, f.redNote());

    // Without a downloads folder the subfolder must never be created; otherwise it exists even
    // after a failure, and it holds exactly the film or nothing at all.
    if (special == "nofolder") {
        QVERIFY(!QDir(f.folder()).exists());
    } else {
        QVERIFY(QDir(f.folder()).exists());
        QCOMPARE(f.files(), file.isEmpty() ? QStringList() : QStringList{file});
    }
    // The saved bytes must equal the lab's source for the row's size.
    if (!file.isEmpty())
        QCOMPARE(fileDigest(f.folder() + "/" + file), sourceDigest(size));

    const QString prefix = f.context->t("download_error") + ": ";
    if (note == "green") {
        QVERIFY(f.greenNote());
        QCOMPARE(f.greenNote()->text(), f.context->t("download_complete") + ": " + file);
        QCOMPARE(f.greenNote()->actionText(), f.context->t("open_folder"));
        QVERIFY(f.snacks.isEmpty());
    } else if (note == "red") {
        QVERIFY(!f.greenNote());
        QCOMPARE(f.snacks.size(), 1);
        QVERIFY2(f.redNote().startsWith(prefix), qPrintable(f.redNote()));
        // The red note is checked as a translated key, as an exact text, or, for "*", only for
        // having some text after the prefix.
        if (red.startsWith("t:"))
            QCOMPARE(f.redNote(), prefix + f.context->t(red.mid(2)));
        else if (red != "*")
            QCOMPARE(f.redNote(), prefix + red);
        else
            QVERIFY(f.redNote().size() > prefix.size());
    } else {
        QVERIFY(!f.greenNote());
        QVERIFY(f.snacks.isEmpty());
    }

    // With no length, no percentage may ever appear, and every captured text, including the one
    // taken when the row was inserted, is the translated "downloading".
    if (special == "unknown") {
        QVERIFY(f.percents.isEmpty());
        QVERIFY(!f.unknownTexts.isEmpty());
        for (const QString& text : f.unknownTexts)
            QCOMPARE(text, f.context->t("downloading"));
    } else if (note == "green") {
        // The percentage rises to 100 and is redrawn once per value shown.
        QVERIFY(!f.percents.isEmpty());
        QCOMPARE(f.percents.last(), 100);
        QVERIFY(std::is_sorted(f.percents.begin(), f.percents.end()));
        // Sorted and free of repeats means the value rises strictly: for example, [1, 2, 2] is
        // sorted but would fail here.
        QCOMPARE(QSet<int>(f.percents.begin(), f.percents.end()).size(), f.percents.size());
    }
}

// 200,000,000 bytes is about 190 MiB, so a rise in resident memory of less than 40 MiB shows the
// body is written out as it arrives, not held.
void TestVodDownload::largeFileKeepsMemoryFlat() {
    // 200 MB at the lab's full speed: the memory stays where it was.
    const qint64 size = 200'000'000;
    Fixture f;
    // The baseline is taken after the fixture is built, so the app's own start-up is not counted.
    const double before = residentMiB();
    double peak = before;
    QTimer sampler;
    // Sampling every 10 ms catches short peaks that a single reading after the download would
    // miss.
    QObject::connect(&sampler, &QTimer::timeout, [&] { peak = qMax(peak, residentMiB()); });
    sampler.start(10);
    QVERIFY(f.download("Büyük Film", m_lab.http(QStringLiteral("/big/%1.mkv").arg(size)), 180000));
    sampler.stop();
    QCOMPARE(f.files(), QStringList{"Büyük Film.mkv"});
    QCOMPARE(QFileInfo(f.folder() + "/Büyük Film.mkv").size(), size);
    QCOMPARE(fileDigest(f.folder() + "/Büyük Film.mkv"), sourceDigest(size));
    // At least 90 distinct percentages out of 0 to 100 show that the bar moved through its values
    // rather than jumping.
    QVERIFY(f.percents.size() >= 90); // the bar rose through the values
    QCOMPARE(f.percents.last(), 100);
    qInfo("resident memory: %.1f MiB before, %.1f MiB at the peak of a %lld-byte download", before, peak,
          size);
    QVERIFY2(peak - before < 40, qPrintable(QString::number(peak - before)));
}

// A second film under the same name gets " (2)" before its extension and leaves the first file
// untouched; two at once must each claim a number of their own.
void TestVodDownload::sameFilmTwice() {
    Fixture f;
    QVERIFY(f.download("Film", m_lab.http("/big/1500000.mkv")));
    const QByteArray first = fileDigest(f.folder() + "/Film.mkv");
    QCOMPARE(first, sourceDigest(1500000));
    QVERIFY(f.download("Film", m_lab.http("/big/1000000.mkv")));
    // entryList sorts by name, and a space sorts before a dot, so "Film (2).mkv" comes first.
    QCOMPARE(f.files(), (QStringList{"Film (2).mkv", "Film.mkv"}));
    QCOMPARE(fileDigest(f.folder() + "/Film.mkv"), first); // untouched
    QCOMPARE(fileDigest(f.folder() + "/Film (2).mkv"), sourceDigest(1000000));
    // Two at once: the second counts the first one's file while it arrives.
    f.context->routes().openDownload("Film", film(m_lab.http("/big/2000000.mkv?rate=4000000")));
    f.context->routes().openDownload("Film", film(m_lab.http("/big/1000000.mkv")));
    QTRY_COMPARE_WITH_TIMEOUT(f.downloader()->running(), 0, 30000);
    QCOMPARE(f.files(), (QStringList{"Film (2).mkv", "Film (3).mkv", "Film (4).mkv", "Film.mkv"}));
    QCOMPARE(fileDigest(f.folder() + "/Film (3).mkv"), sourceDigest(2000000));
    QCOMPARE(fileDigest(f.folder() + "/Film (4).mkv"), sourceDigest(1000000));
}

// The download starts from the Language screen, which is popped before it ends; the green note
// must still reach the screen now in front, and its action opens the folder.
void TestVodDownload::openFolderAndCallerGone() {
    // The screen that started it closes; the note shows on the one in front.
    Fixture f;
    // Settings and then Language are pushed first, so that after the pop a screen is still left in
    // front.
    f.context->routes().openSettings();
    f.context->routes().openLanguage();
    f.context->routes().openDownload("Film", film(m_lab.http("/big/3000000.mkv?rate=6000000")));
    f.nav()->pop();
    QTRY_COMPARE_WITH_TIMEOUT(f.downloader()->running(), 0, 30000);
    SnackNote* note = f.greenNote();
    QVERIFY(note);
    QVERIFY(f.launched.isEmpty());
    // Acting on the note goes through the startProgram hook, which only records the call.
    note->act();
    QCOMPARE(f.launched.size(), 1);
#ifdef Q_OS_WIN
    QCOMPARE(f.launched.at(0).program, "explorer");
#else
    QCOMPARE(f.launched.at(0).program, "xdg-open");
#endif
    // The folder is passed in the platform's separators, as a file manager expects it.
    QCOMPARE(f.launched.at(0).arguments, QStringList{QDir::toNativeSeparators(f.folder())});
    // Once used, the note goes away.
    QTRY_VERIFY(!f.greenNote()); // used up
}

void TestVodDownload::namesAndExtensions_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("file"); // a pattern for the whole file name
    // The query string is dropped before the extension is read, so ".mkv" is kept here.
    QTest::newRow("query is not part of the path") << "Film"
                                                   << "/big/1000.mkv?token=1"
                                                   << R"(Film\.mkv)";
    // An extension not taken from the path, here "html5x", falls back to .mp4, as a path with no
    // dot does.
    QTest::newRow(".html5x is too long") << "Film"
                                         << "/big/1000.html5x"
                                         << R"(Film\.mp4)";
    QTest::newRow("no dot") << "Film"
                            << "/big/1000"
                            << R"(Film\.mp4)";
    QTest::newRow("dots only in the query") << "Film"
                                            << "/redirect/big/1000?x=a.b/c"
                                            << R"(Film\.mp4)";
    // Characters that cannot appear in file names, here ":" and "/", each become "_".
    QTest::newRow("forbidden characters") << "Film: Bölüm 1/2"
                                          << "/big/1000.mkv"
                                          << R"(Film_ Bölüm 1_2\.mkv)";
    QTest::newRow("control characters") << "Tab\tName\x01?"
                                        << "/big/1000.mkv"
                                        << R"(Tab_Name__\.mkv)";
    // Windows device names such as CON and NUL get a leading "_", even when a dotted suffix
    // follows.
    QTest::newRow("device name") << "CON"
                                 << "/big/1000"
                                 << R"(_CON\.mp4)";
    QTest::newRow("device name with a dot") << "nul.part1"
                                            << "/big/1000"
                                            << R"(_nul\.part1\.mp4)";
    // A trailing dot is dropped before the extension is added.
    QTest::newRow("trailing dot") << "a."
                                  << "/big/1000"
                                  << R"(a\.mp4)";
    // A name that is blank or empty becomes "video".
    QTest::newRow("blanks only") << "   "
                                 << "/big/1000"
                                 << R"(video\.mp4)";
    QTest::newRow("empty") << ""
                           << "/big/1000"
                           << R"(video\.mp4)";
    // A 300-character name is shortened; the pattern asks only that at least 100 characters
    // survive.
    QTest::newRow("300 characters") << QString(300, QLatin1Char('x')) << "/big/1000.mkv"
                                    << R"(x{100,}\.mkv)";
    QTest::newRow("300 letters of two bytes") << QString(300, QChar(u'ş')) << "/big/1000.mkv"
                                              << R"(ş{100,}\.mkv)";
    // Each emoji is two UTF-16 units and four UTF-8 bytes, so the cut must fall between whole
    // characters; at least 40 of them are kept.
    QTest::newRow("letters of four bytes") << u"😀"_qs.repeated(100) << "/big/1000.mkv"
                                           << R"((😀){40,}\.mkv)";
    // Program and script extensions are not kept, and the film is saved as .mp4.
    QTest::newRow("a program's extension") << "Film"
                                           << "/big/1000.exe"
                                           << R"(Film\.mp4)";
    QTest::newRow("a script's extension") << "Film"
                                          << "/big/1000.js"
                                          << R"(Film\.mp4)";
    // A video extension in capitals is kept, lower-cased.
    QTest::newRow("a video extension in capitals") << "Film"
                                                   << "/big/1000.MKV"
                                                   << R"(Film\.mkv)";
    QTest::newRow("transport stream") << "Film"
                                      << "/big/1000.ts"
                                      << R"(Film\.ts)";
    // The right-to-left override U+202E becomes "_", so the text "vkm.exe" stays visible and is
    // followed by .mp4.
    QTest::newRow("a direction override") << u"Film\u202Evkm.exe"_qs << "/big/1000"
                                          << R"(Film_vkm\.exe\.mp4)";
    // Each of U+200F, U+200D, U+2066, U+2069 and U+FEFF becomes one "_", giving _A_B_C__.
    QTest::newRow("direction marks and invisible joiners")
        << u"\u200FA\u200DB\u2066C\u2069\uFEFF"_qs << "/big/1000.mkv"
        << R"(_A_B_C__\.mkv)";
    // U+E0001 is one code point stored as two UTF-16 units, and it must become a single "_".
    QTest::newRow("a format character outside the first plane") << u"A\U000E0001B"_qs << "/big/1000.mkv"
                                                                << R"(A_B\.mkv)";
}

void TestVodDownload::namesAndExtensions() {
    QFETCH(QString, name);
    QFETCH(QString, path);
    QFETCH(QString, file);
    Fixture f;
    QVERIFY(f.download(name, m_lab.http(path)));
    QCOMPARE(f.files().size(), 1);
    const QString saved = f.files().first();
    QVERIFY2(QRegularExpression("^" + file + "$").match(saved).hasMatch(), qPrintable(saved));
    // The whole native path must stay under kDownloadPathLimit, not only the name.
    QVERIFY(QDir::toNativeSeparators(f.folder() + "/" + saved).size() < kDownloadPathLimit);
    // The partial file's name, the saved name plus ".part", must also fit in 255 UTF-8 bytes.
    QVERIFY2((saved + ".part").toUtf8().size() <= 255, qPrintable(QString::number(saved.toUtf8().size())));
    QCOMPARE(fileDigest(f.folder() + "/" + saved), sourceDigest(1000));
    QVERIFY(f.greenNote());
}

// A film whose server answers only the playlist's User-Agent and Referer: the
// download sends the entry's headers; the same address without them fails.
void TestVodDownload::guardedFilmSendsTheEntrysHeaders() {
    // The lab serves this film only to the headers the entry carries; the same film without a
    // guard is at /media/film.mp4.
    const QUrl address = m_lab.http("/guarded/agent/media/film.mp4");
    Fixture f;
    ChannelEntry guarded = film(address);
    guarded.setValue(QStringLiteral("userAgent"), QStringLiteral("KorvalaLab-Guard/1.0 (SmartTV)"));
    guarded.setValue(QStringLiteral("referrer"), QStringLiteral("http://portal.lab.example/player/"));
    f.context->routes().openDownload("Korumalı Film", guarded);
    QVERIFY(QTest::qWaitFor([&] { return f.downloader()->running() == 0; }, 60000));
    QVERIFY2(f.greenNote(), qPrintable(f.redNote()));
    // The unguarded copy supplies the reference bytes for the saved file.
    const test::HttpAnswer source = test::httpRequest("GET", m_lab.http("/media/film.mp4"));
    QFile saved(f.folder() + "/Korumalı Film.mp4");
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QVERIFY(saved.readAll() == source.body);

    // The same address without the entry's headers gets a 403 answer, and no second file appears.
    QVERIFY(f.download("Başlıksız", address));
    QVERIFY2(f.redNote().contains("403"), qPrintable(f.redNote()));
    QCOMPARE(f.files(), QStringList{"Korumalı Film.mp4"});
}

// Addresses a playlist may name that are no web address: a red note with the
// reason, nothing read, nothing written.
void TestVodDownload::refusedAddresses_data() {
    // reason is the key of the translated text expected after the error prefix.
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("reason"); // the text's key
    QTest::newRow("a local file") << "file:///etc/passwd" << kAddressNotWeb;
    QTest::newRow("a path") << "/etc/passwd" << kAddressNotWeb;
    QTest::newRow("data") << "data:video/mp4;base64,AAAAIGZ0eXA=" << kAddressNotWeb;
    QTest::newRow("edl") << "edl:///etc/passwd,0,10" << kAddressNotWeb;
    QTest::newRow("lavfi") << "lavfi://testsrc" << kAddressNotWeb;
    QTest::newRow("a share") << "\\\\192.0.2.1\\films\\a.mkv" << kAddressNetworkShare;
    QTest::newRow("a share, slashes") << "//192.0.2.1/films/a.mkv" << kAddressNetworkShare;
    QTest::newRow("a file on a host") << "file://192.0.2.1/films/a.mkv" << kAddressNetworkShare;
}

void TestVodDownload::refusedAddresses() {
    QFETCH(QString, address);
    QFETCH(QString, reason);
    Fixture f;
    f.context->routes().openDownload("Film", ChannelEntry{{ChannelEntry::Field::Url, address}});
    // Refused addresses end before any network use, so a short wait is enough.
    QVERIFY(QTest::qWaitFor([&] { return f.downloader()->running() == 0; }, 10000));
    QVERIFY(!f.greenNote());
    // Exactly one red note, with the reason's text, and no green note.
    QCOMPARE(f.snacks, QStringList{f.context->t("download_error") + ": " + f.context->t(reason)});
    QVERIFY(f.files().isEmpty());
}

// A partial file left by an earlier run (the program was killed) takes
// nothing from the film saved under its name.
void TestVodDownload::leftoverPartialFile() {
    // The stale 5000-byte partial is larger than the 1000-byte film; a matching digest and no
    // .part left behind show it was not reused.
    Fixture f;
    QVERIFY(QDir().mkpath(f.folder()));
    QFile leftover(f.folder() + "/Film.mkv.part");
    QVERIFY(leftover.open(QIODevice::WriteOnly));
    leftover.write(QByteArray(5000, 'x'));
    leftover.close();
    QVERIFY(f.download("Film", m_lab.http("/big/1000.mkv")));
    QVERIFY2(f.greenNote(), qPrintable(f.redNote()));
    QCOMPARE(f.files(), QStringList{"Film.mkv"});
    QCOMPARE(fileDigest(f.folder() + "/Film.mkv"), sourceDigest(1000));
}

// Where a redirect may lead, and what the request there carries. The first
// server answers 302 to "to"; the film lies on a second server, reached by
// another host name ("localhost") or the same one.
void TestVodDownload::redirects_data() {
    // Each row pairs a starting scheme with the redirect's target, the refusal if any, and whether
    // the entry's headers must reach the film's server.
    QTest::addColumn<QString>("from");     // "http" (a local server) or "https" (the lab)
    QTest::addColumn<QString>("to");       // "same", "other", "http" or a whole address
    QTest::addColumn<QString>("refusal");  // the red note's key, empty when the film is saved
    QTest::addColumn<bool>("headersKept"); // the entry's headers reach the film's server

    QTest::newRow("same host: the headers go along") << "http"
                                                     << "same"
                                                     << "" << true;
    QTest::newRow("another host: the entry's headers stay behind") << "http"
                                                                   << "other"
                                                                   << "" << false;
    QTest::newRow("https to https on another host") << "https"
                                                    << "https"
                                                    << "" << false;
    QTest::newRow("https to http") << "https"
                                   << "http"
                                   << "download_insecure_redirect" << false;
    QTest::newRow("to a local file") << "http"
                                     << "file:///etc/passwd" << kAddressNotWeb << false;
    QTest::newRow("to a share") << "http"
                                << "file://192.0.2.1/films/a.mkv" << kAddressNetworkShare << false;
    QTest::newRow("to an mpv protocol") << "http"
                                        << "edl:///etc/passwd,0,10" << kAddressNotWeb << false;
}

void TestVodDownload::redirects() {
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, refusal);
    QFETCH(bool, headersKept);
    test::LocalHttpServer first;
    test::LocalHttpServer film;
    // Both servers serve the same body, so "same" can fetch the film from the first server.
    const QByteArray body(3000, 'f');
    film.setRoute("/film.mkv", test::HttpRoute::ok(body, "video/x-matroska"));
    first.setRoute("/film.mkv", test::HttpRoute::ok(body, "video/x-matroska"));
    QString target = to;
    // "same" points back at the first server, so the headers may follow; "other" and "http" name
    // the film server as localhost, another host name.
    if (to == "same")
        target = first.url("/film.mkv").toString();
    else if (to == "other" || to == "http")
        target = "http://localhost:" + QString::number(film.port()) + "/film.mkv";
    else if (to == "https")
        target = m_lab.https("/big/3000.mkv").toString().replace("127.0.0.1", "localhost");
    QUrl start;
    if (from == "http") {
        // For an http start, the local server answers 302 with the target; for an https start, the
        // lab redirects to the percent-encoded target given in its query.
        test::HttpRoute hop = test::HttpRoute::withStatus(302);
        hop.headers = {{"Location", target.toUtf8()}};
        first.setRoute("/hop.mkv", hop);
        start = first.url("/hop.mkv"); // the name takes its extension from here
    } else {
        start = m_lab.https("/redirect/x.mkv");
        start.setQuery("to=" + QString::fromLatin1(QUrl::toPercentEncoding(target)));
    }
    Fixture f;
    // Both host names are allowed for the Tool source, so the local servers can be reached at all.
    f.context->http().updateAllowedHosts(HttpClientFactory::TrustSource::Tool, {"127.0.0.1", "localhost"});
    ChannelEntry entry = ChannelEntry{{ChannelEntry::Field::Url, start.toString()}};
    entry.setValue(QStringLiteral("userAgent"), QStringLiteral("Box/1"));
    entry.setValue(QStringLiteral("referrer"), QStringLiteral("http://portal/"));
    // Extra headers are given as lines separated by newlines; they must travel only with the
    // request to the original host.
    entry.setValue(QStringLiteral("httpHeaders"), QStringLiteral("Cookie: s=1\nAuthorization: Bearer t0ken"));
    f.context->routes().openDownload("Film", entry);
    QVERIFY(QTest::qWaitFor([&] { return f.downloader()->running() == 0; }, 30000));

    // A refused redirect shows exactly one red note; the film server is never asked, and nothing
    // is written.
    if (!refusal.isEmpty()) {
        QVERIFY(!f.greenNote());
        QCOMPARE(f.snacks, QStringList{f.context->t("download_error") + ": " + f.context->t(refusal)});
        QCOMPARE(film.requests().size(), 0);
        QVERIFY(f.files().isEmpty());
        return;
    }
    QVERIFY2(f.greenNote(), qPrintable(f.redNote()));
    QCOMPARE(f.files(), QStringList{"Film.mkv"});
    if (to == "https")
        return; // the lab's film; its requests are not recorded here
    // The server asked last holds the request the film was read with.
    const test::LocalHttpServer& reached = to == "same" ? first : film;
    const test::RecordedRequest last = reached.requests().last();
    QCOMPARE(last.target, QByteArray("/film.mkv"));
    QCOMPARE(last.header("Cookie").isEmpty(), !headersKept);
    QCOMPARE(last.header("Authorization").isEmpty(), !headersKept);
    QCOMPARE(last.header("Referer").isEmpty(), !headersKept);
    // Without the entry's headers, the request carries the app's own kUserAgent.
    QCOMPARE(last.header("User-Agent"), headersKept ? QByteArray("Box/1") : QByteArray(kUserAgent));
}

// The mark Windows reads before it opens a file from the internet, written
// only there.
void TestVodDownload::internetZoneMark() {
    test::TempDataDir dir;
    const QString path = dir.path() + "/Film.mkv";
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::WriteOnly));
    saved.close();
    // The stream name and the text are the same on every platform; only writing the mark depends
    // on it.
    QCOMPARE(zoneIdentifierStream(path), path + ":Zone.Identifier");
    QCOMPARE(zoneIdentifierText(), QByteArray("[ZoneTransfer]\r\nZoneId=3\r\n"));
#ifdef Q_OS_WIN
    QVERIFY(markFromInternet(path));
    QFile mark(zoneIdentifierStream(path));
    QVERIFY(mark.open(QIODevice::ReadOnly));
    QCOMPARE(mark.readAll(), zoneIdentifierText());
#else
    // Elsewhere markFromInternet reports false and must not leave a file named like the stream
    // beside the film.
    QVERIFY(!markFromInternet(path));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"Film.mkv"}); // no stray file
#endif
}

// QTEST_MAIN supplies main(); the .moc include is needed because the Q_OBJECT class is declared in
// this .cpp.
QTEST_MAIN(TestVodDownload)
#include "tst_vod_download.moc"
