// The guide's name match: ENTRIES live entries without a guide id (the worst
// case: every one is folded and looked up) against a guide of CHANNELS
// channels with two display names each. Prints the time of the index build
// and of the match, each on a worker as the guide service runs them, and the
// resident memory they add.
//     korvala-bench-names [ENTRIES] [CHANNELS] [ROUNDS]
#include "catalogue/channel_entry.h"
#include "guide/guide_names.h"
#include "support/http_client.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace korvala;

namespace {

const char* const kWords[] = {"Kanal", "Türk",     "Haber", "Spor",  "Müzik",
                              "Çocuk", "Belgesel", "Şehir", "Dünya", "Ekran"};

QByteArray channelName(int i) {
    return QByteArray(kWords[i % 10]) + ' ' + kWords[(i / 10) % 10] + ' ' + QByteArray::number(i);
}

GuideNameMatch matchOnWorker(const QList<ChannelEntry>& entries, const GuideNameIndexPtr& index) {
    return matchGuideNames(entries, *index);
}

GuideNameIndexPtr buildOnWorker(const QHash<QString, QStringList>& names, const QSet<QString>& ids) {
    return std::make_shared<const GuideNameIndex>(GuideNameIndex::build(names, ids));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int entryCount = argc > 1 ? std::atoi(argv[1]) : 500000;
    const int channelCount = argc > 2 ? std::atoi(argv[2]) : 3000;
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 5;

    QHash<QString, QStringList> displayNames;
    QSet<QString> ids;
    for (int i = 0; i < channelCount; ++i) {
        const QString id = QStringLiteral("ch%1.guide").arg(i);
        const QString name = QString::fromUtf8(channelName(i));
        displayNames.insert(id, {name + QStringLiteral(" HD"), name.toUpper()});
        ids.insert(id);
    }
    // One entry in a hundred is a guide channel under another spelling.
    EntryArena arena;
    QList<ChannelEntry> entries;
    entries.reserve(entryCount);
    for (int n = 0; n < entryCount; ++n) {
        const QByteArray name = n % 100 == 0 ? channelName(n / 100 % channelCount).toLower() + " FHD"
                                             : "Yerel Yayın " + QByteArray::number(n) + " HD";
        const QByteArray url = "http://iptv.example.net:8080/live/user/pass/" + QByteArray::number(n) + ".ts";
        entries.append(ChannelEntry::fromUtf8(
            {name, name, {}, url, {}, QStringLiteral("ULUSAL"), QStringLiteral("Live")}, &arena));
    }

    std::vector<double> buildMs, matchMs;
    qint64 matched = 0, added = 0;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer t;
        t.start();
        QFuture<GuideNameIndexPtr> built = QtConcurrent::run(buildOnWorker, displayNames, ids);
        const GuideNameIndexPtr index = built.result();
        buildMs.push_back(double(t.nsecsElapsed()) / 1e6);
        const qint64 before = test::residentKiB();
        t.restart();
        QFuture<GuideNameMatch> future = QtConcurrent::run(matchOnWorker, entries, index);
        const GuideNameMatch match = future.result();
        matchMs.push_back(double(t.nsecsElapsed()) / 1e6);
        added = std::max(added, test::residentKiB() - before);
        matched = match.size();
    }
    std::sort(buildMs.begin(), buildMs.end());
    std::sort(matchMs.begin(), matchMs.end());
    std::printf("entries %d, guide channels %d, rounds %d\n", entryCount, channelCount, rounds);
    std::printf("index build: median %.1f ms (min %.1f)\n", buildMs[buildMs.size() / 2], buildMs.front());
    std::printf("match: median %.1f ms (min %.1f), %lld names matched\n", matchMs[matchMs.size() / 2],
                matchMs.front(), static_cast<long long>(matched));
    std::printf("resident memory added by a match: %lld KiB; process: %lld KiB\n",
                static_cast<long long>(added), static_cast<long long>(test::residentKiB()));
    return 0;
}
