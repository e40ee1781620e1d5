// A playlist and a guide whose names, groups and programme titles carry
// markup, in the real browser and search views: every text shows the markup
// as written, and no picture or link in it is ever fetched. Screenshots for a
// person.
#include "browse/dashboard_screen.h"
#include "browse/global_search_screen.h"
#include "browse/main_content_screen.h"
#include "guide/epg_service.h"
#include "profiles/profile_store.h"
#include "support/app_fixture.h"
#include "support/localhttpserver.h"
#include "ui/app_context.h"
#include "ui/navigator.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QQuickItem>
#include <QTest>

using namespace korvala;

namespace {

// Every text item in sight that shows markup.
QList<QQuickItem*> markupTexts(QQuickItem* root) {
    // Walks the item tree depth first, collecting text items whose text contains '<'.
    QList<QQuickItem*> out;
    const QList<QQuickItem*> children = root->childItems();
    for (QQuickItem* child : children) {
        // Skipping a hidden or fully transparent item also skips everything below it, so text
        // inside a closed panel is not counted.
        if (!child->isVisible() || child->opacity() == 0)
            continue;
        if (child->inherits("QQuickText") && child->property("text").toString().contains(u'<'))
            out << child;
        out << markupTexts(child);
    }
    return out;
}

// "text" for each item whose drawn width is not that of its characters as
// written (rich text draws "<b>x</b>" as a bold "x", a picture, a link).
QStringList drawnOtherwise(const QList<QQuickItem*>& items) {
    // For each item, measures the raw text in the item's own font and reports it when the item's
    // implicit width differs by more than 2 pixels; plain text drawing "<b>x</b>" is as wide as
    // its eight characters, rich text only as wide as a bold x.
    QStringList out;
    for (QQuickItem* i : items) {
        const QString text = i->property("text").toString();
        const QFontMetricsF metrics(i->property("font").value<QFont>());
        const qreal written = metrics.horizontalAdvance(text);
        if (qAbs(i->implicitWidth() - written) > 2)
            out << QStringLiteral("%1 (%2 wide, written %3)").arg(text).arg(i->implicitWidth()).arg(written);
    }
    return out;
}

// Converts to UTC and appends a zero offset; 17 December 2026 at 20:00 UTC becomes "20261217200000
// +0000".
QByteArray xmltvTime(const QDateTime& t) {
    return t.toUTC().toString(u"yyyyMMddHHmmss"_qs).toLatin1() + " +0000";
}

} // namespace

class TestPlainTextView : public QObject {
    Q_OBJECT
private slots:
    void markupIsShownAsWritten();
};

// Each image or link in the markup points below /beacon/ on the local server, so any request there
// means some markup was acted on instead of shown as text.
void TestPlainTextView::markupIsShownAsWritten() {
    test::LocalHttpServer server;
    QVERIFY(server.isListening());
    const QByteArray beacon = server.url("/beacon/").toString().toUtf8();
    // The header's url-tvg points to the guide; the first two channels share a group holding bold
    // text and a link, the third has a group with an image, and the three names carry an image, a
    // font tag and a link.
    const QByteArray playlist =
        "#EXTM3U url-tvg=\"" + server.url("/guide.xml").toString().toUtf8() +
        "\"\n"
        "#EXTINF:-1 tvg-id=\"k1\" tvg-logo=\"\" group-title=\"<b>Haber</b> <a href='" +
        beacon +
        "group'>tık</a>\","
        "<img src=\"" +
        beacon + "name.png\" width=\"300\" height=\"300\">Kanal Bir\n" +
        server.url("/live/1.ts").toString().toUtf8() +
        "\n"
        "#EXTINF:-1 tvg-id=\"k2\" group-title=\"<b>Haber</b> <a href='" +
        beacon +
        "group'>tık</a>\","
        "<font color=\"red\" size=\"7\">Kanal İki</font>\n" +
        server.url("/live/2.ts").toString().toUtf8() +
        "\n"
        "#EXTINF:-1 tvg-id=\"k3\" group-title=\"<img src='" +
        beacon +
        "group.png'>Spor\","
        "<a href=\"" +
        beacon + "link\">Kanal Üç</a>\n" + server.url("/live/3.ts").toString().toUtf8() + "\n";
    // Each channel gets a programme running from an hour ago to an hour ahead, with an image tag
    // in its title and description, and a next one with bold and font tags; the tags are written
    // as &lt; and &gt; so the XML parser hands them over as literal text.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QByteArray guide = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tv>\n";
    for (const char* id : {"k1", "k2", "k3"})
        guide += "<channel id=\"" + QByteArray(id) + "\"><display-name>" + id + "</display-name></channel>\n";
    for (const char* id : {"k1", "k2", "k3"}) {
        guide += "<programme start=\"" + xmltvTime(now.addSecs(-3600)) + "\" stop=\"" +
                 xmltvTime(now.addSecs(3600)) + "\" channel=\"" + id + "\"><title>&lt;img src=\"" + beacon +
                 "title.png\"&gt;Haberler</title><desc>&lt;img src=\"" + beacon +
                 "desc.png\"&gt;</desc></programme>\n";
        guide +=
            "<programme start=\"" + xmltvTime(now.addSecs(3600)) + "\" stop=\"" +
            xmltvTime(now.addSecs(7200)) + "\" channel=\"" + id +
            "\"><title>&lt;b&gt;Maç&lt;/b&gt; &lt;font size=7&gt;özeti&lt;/font&gt;</title></programme>\n";
    }
    guide += "</tv>\n";
    // Only name.png gets a route, answered with an empty PNG body; the check at the end reads the
    // recorded requests.
    server.setRoute("/list.m3u", test::HttpRoute::ok(playlist, "audio/x-mpegurl"));
    server.setRoute("/guide.xml", test::HttpRoute::ok(guide, "application/xml"));
    server.setRoute("/beacon/name.png", test::HttpRoute::ok("", "image/png"));

    const QString url = server.url("/list.m3u").toString();
    test::AppWindow w({ProfileRecord{"Lab", url, "58163", "FFC107", "", {}}}, url);
    QVERIFY(QTest::qWaitForWindowExposed(&w.view));
    // The first load may take up to 20 seconds, and the guide has to be loaded so the rows and the
    // info panel carry the programmes.
    QTRY_VERIFY_WITH_TIMEOUT(w.currentAs<DashboardScreen>() && w.item("dashboardMain"), 20000);
    QTRY_VERIFY(w.context->epg().isLoaded());

    // The browser: categories, channel rows with their programme now and next,
    // the info panel of the selected channel.
    qobject_cast<QQuickItem*>(w.item("liveTile"))->forceActiveFocus();
    w.key(Qt::Key_Return);
    QTRY_VERIFY(w.currentAs<MainContentScreen>());
    QTRY_VERIFY(!w.currentAs<MainContentScreen>()->busy());
    QTRY_VERIFY(w.focusedName().startsWith("category"));
    w.key(Qt::Key_Right);
    QTRY_VERIFY(w.focusedName().startsWith("channel"));
    // After Space the info panel's name field must hold the raw markup and its current programme
    // must be filled.
    w.key(Qt::Key_Space);
    QTRY_VERIFY(w.text("infoName").contains(u'<'));
    QTRY_VERIFY(!w.text("infoNow").isEmpty());
    w.screenshot("plain_text_browser.png");
    // Collected after the panel is filled, so the category, the channel rows and the panel's
    // fields are all among the texts.
    QList<QQuickItem*> texts = markupTexts(w.view.contentItem());
    QStringList shown;
    for (QQuickItem* i : texts)
        shown << i->property("text").toString();
    for (const QString& expected :
         {u"<b>Haber</b> <a href='%1group'>tık</a>"_qs.arg(QString::fromUtf8(beacon)),
          u"<img src=\"%1name.png\" width=\"300\" height=\"300\">Kanal Bir"_qs.arg(QString::fromUtf8(beacon)),
          u"<font color=\"red\" size=\"7\">Kanal İki</font>"_qs})
        QVERIFY2(shown.contains(expected), qPrintable(expected + u" not among\n"_qs + shown.join(u'\n')));
    // The current programme's title contains "Haberler" after its image tag; the next one must
    // keep its bold tags as written.
    QVERIFY2(
        std::any_of(shown.begin(), shown.end(), [](const QString& s) { return s.contains(u"Haberler"); }),
        qPrintable(shown.join(u'\n')));
    QVERIFY2(
        std::any_of(shown.begin(), shown.end(), [](const QString& s) { return s.contains(u"<b>Maç</b>"); }),
        qPrintable(shown.join(u'\n')));
    // No collected text may be drawn any narrower or wider than its characters as written.
    QCOMPARE(drawnOtherwise(texts), QStringList());

    // The search: result rows carry the name and the category.
    w.key(Qt::Key_Escape);
    // The search opens from the dashboard, so the browser is left first.
    QTRY_VERIFY(w.currentAs<DashboardScreen>() && w.item("dashboardMain"));
    qobject_cast<QQuickItem*>(w.item("searchButton"))->forceActiveFocus();
    w.key(Qt::Key_Return);
    QTRY_VERIFY(w.currentAs<GlobalSearchScreen>());
    QTRY_COMPARE(w.focusedName(), "searchField");
    // "kanal" matches all three channel names, so three result rows are expected.
    w.type("kanal");
    QTRY_VERIFY(!w.currentAs<GlobalSearchScreen>()->busy());
    // result2 is the third row; waiting for it ensures every result is on screen before the texts
    // are collected.
    QTRY_VERIFY(w.item("result2") && w.item("result2")->isVisible());
    w.screenshot("plain_text_search.png");
    texts = markupTexts(w.view.contentItem());
    // Each of the three rows shows a name and a category that both hold markup.
    QVERIFY(texts.size() >= 6); // three names, three categories
    QCOMPARE(drawnOtherwise(texts), QStringList());

    // Half a second more gives a fetch started late the time to reach the server before the
    // requests are read.
    QTest::qWait(500); // a picture asked for late still shows up
    QStringList fetched;
    for (const test::RecordedRequest& r : server.requests())
        if (r.target.startsWith("/beacon"))
            fetched << QString::fromUtf8(r.target);
    QCOMPARE(fetched, QStringList());
}

QTEST_MAIN(TestPlainTextView)
#include "tst_plain_text_view.moc"
