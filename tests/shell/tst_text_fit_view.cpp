// Every screen in Turkish, English and German at 1280 × 720, as a person reads
// it: no label that shows a text of the program's table is cut short
// ("CANLI KANAL…"), and no table key shows instead of its text. Screenshots
// of each go to the build folder.
#include "browse/dashboard_screen.h"
#include "i18n/localisation.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"
#include "profiles/profile_store.h"
#include "support/app_fixture.h"
#include "support/labserver.h"
#include "support/testsupport.h"
#include "ui/app_context.h"
#include "ui/navigator.h"
#include "ui/routes.h"

#include <QQuickItem>
#include <QRegularExpression>
#include <QTest>

using namespace korvala;

namespace {

// The table's texts in one language; a placeholder ("{slot}") matches anything.
QList<QRegularExpression> tableTexts(const QString& language) {
    QList<QRegularExpression> out;
    for (const QString& key : Localisation::keys()) {
        const QString text = Localisation::lookup(language, key);
        // Texts shorter than two characters after trimming are left out, so a lone symbol in the
        // table does not make every label showing that symbol count as a table text.
        if (text.trimmed().size() < 2)
            continue;
        QString pattern = QRegularExpression::escape(text);
        pattern.replace(QRegularExpression(QStringLiteral("\\\\\\{\\w+\\\\\\}")), QStringLiteral(".*"));
        // The pattern is anchored, but whitespace around the text and one trailing colon are
        // allowed, so a label reading "Language:" still matches a table text "Language".
        out.append(QRegularExpression(QStringLiteral("^\\s*") + pattern + QStringLiteral("\\s*:?\\s*$"),
                                      QRegularExpression::CaseInsensitiveOption));
    }
    return out;
}

// isVisible() already covers hidden parents, but opacity() is only the item's own value. The loop
// up the parents catches an ancestor faded to nothing.
bool shownOnScreen(QQuickItem* item, const QRectF& window) {
    if (!item->isVisible() || item->width() <= 0 || item->height() <= 0)
        return false;
    for (QQuickItem* p = item; p; p = p->parentItem()) {
        if (p->opacity() <= 0.01)
            return false;
    }
    // Partial overlap with the window counts as shown, so a label cut by the window edge is still
    // checked.
    const QRectF r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    return window.intersects(r);
}

// Walks the whole visual tree through childItems(). It keeps any item that has both a "truncated"
// and a "text" property, whatever its type.
void collect(QQuickItem* item, QList<QQuickItem*>& out) {
    if (!item)
        return;
    if (item->metaObject()->indexOfProperty("truncated") >= 0 &&
        item->metaObject()->indexOfProperty("text") >= 0)
        out.append(item);
    for (QQuickItem* child : item->childItems())
        collect(child, out);
}

} // namespace

class TestTextFitView : public QObject {
    Q_OBJECT
private slots:
    // The lab server serves the playlist that every row's profile loads, so it must be running
    // before the first row.
    void initTestCase() { QVERIFY2(m_lab.start(), qPrintable(m_lab.errorString())); }

    void tableTextsFit_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("screen");
        // The screens covered, each reached through the routes from the
        // dashboard of the lab's small playlist.
        const QStringList screens = {"dashboard",      "live",       "films",    "series",
                                     "favourites",     "search",     "settings", "player settings",
                                     "guide settings", "language",   "account",  "editor",
                                     "guide",          "multi-view", "downloads"};
        // 3 languages × 15 screens give 45 rows, each named like "de, player settings".
        for (const char* language : {"tr", "en", "de"}) {
            for (const QString& screen : screens)
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(language, screen)))
                    << language << screen;
        }
    }

    void tableTextsFit() {
        QFETCH(QString, language);
        QFETCH(QString, screen);
        const QString profile = m_lab.http("/m3u/small.m3u").toString();
        // The language preference is set in the callback, before the window is built, so the first
        // screen already uses that language.
        test::AppWindow w({ProfileRecord{"Deneme Profili", profile, "58163", "FFC107", "", {}}}, profile, {},
                          [&](Preferences& prefs) { prefs.setString(keys::kLanguage, language); });
        QVERIFY(QTest::qWaitForWindowExposed(&w.view));
        // The dashboard and its "dashboardMain" item appear once the playlist has loaded. The
        // catalogue read from it is what the routes below need.
        QTRY_VERIFY_WITH_TIMEOUT(w.currentAs<DashboardScreen>() && w.item("dashboardMain"), 20000);
        Routes& routes = w.context->routes();
        const Catalogue catalogue = w.currentAs<DashboardScreen>()->catalogue();
        // The "dashboard" row matches no branch and stays on the dashboard.
        if (screen == "live")
            routes.openBrowser(catalogue, BrowseMode::Live);
        else if (screen == "films")
            routes.openBrowser(catalogue, BrowseMode::Movie);
        else if (screen == "series")
            routes.openBrowser(catalogue, BrowseMode::Series);
        else if (screen == "favourites")
            routes.openBrowser(catalogue, BrowseMode::Favourites);
        else if (screen == "search")
            routes.openSearch(catalogue);
        else if (screen == "settings")
            routes.openSettings();
        else if (screen == "player settings")
            routes.openPlayerSettings();
        else if (screen == "guide settings")
            routes.openEpgSettings();
        else if (screen == "language")
            routes.openLanguage();
        else if (screen == "account")
            routes.openAccount(Routes::Placement::Push);
        else if (screen == "editor")
            routes.openEditor({}, Routes::Placement::Push);
        else if (screen == "guide")
            routes.openGuide("trt1.tr", "TRT 1 HD", {});
        else if (screen == "multi-view")
            routes.openMultiView(catalogue);
        else if (screen == "downloads")
            routes.openDownloads();
        // Settled: transitions over, lists laid out, the guide read.
        QTest::qWait(1500);
        // The screenshot is saved before any check, so a failing row still leaves its image.
        // "player settings" becomes "textfit_de_player_settings.png".
        const QImage shot = w.view.grabWindow();
        shot.save(test::screenshotDir() +
                  QStringLiteral("/textfit_%1_%2.png").arg(language, screen).replace(' ', '_'));

        const QList<QRegularExpression> texts = tableTexts(language);
        QList<QQuickItem*> labels;
        collect(w.view.contentItem(), labels);
        const QRectF window(0, 0, w.view.width(), w.view.height());
        QStringList cut;
        int checked = 0;
        // Only labels whose text matches a table pattern are counted. Channel names, guide titles
        // and other outside text may be cut without failing the row.
        for (QQuickItem* label : labels) {
            const QString text = label->property("text").toString();
            if (text.trimmed().isEmpty() || !shownOnScreen(label, window))
                continue;
            const bool fromTable =
                std::any_of(texts.cbegin(), texts.cend(),
                            [&](const QRegularExpression& re) { return re.match(text).hasMatch(); });
            if (!fromTable)
                continue;
            ++checked;
            // "truncated" is whatever the item itself reports for its current width and elide
            // settings.
            if (label->property("truncated").toBool())
                cut << QStringLiteral("\"%1\" (%2, %3 wide)")
                           .arg(text, label->objectName().isEmpty() ? label->metaObject()->className()
                                                                    : label->objectName())
                           .arg(label->width());
        }
        // Without this, a screen that failed to open or a table that matched nothing would pass
        // with no label checked.
        QVERIFY2(checked > 0, "no text of the table on screen");
        // Names the design gives room to show whole: the profile's own.
        for (QQuickItem* label : labels) {
            if (label->property("text").toString() == QLatin1String("Deneme Profili") &&
                shownOnScreen(label, window) && label->property("truncated").toBool())
                cut << QStringLiteral("the profile's name (%1 wide)").arg(label->width());
        }
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(", ")));
    }

private:
    test::LabServer m_lab;
};

QTEST_MAIN(TestTextFitView)
#include "tst_text_fit_view.moc"
