// The remote-style controls in a real window: focus, keys, scrolling, text entry.
#include "shell/application.h"
#include "shell/shell_routes.h"
#include "support/testsupport.h"
#include "ui/app_context.h"
#include "ui/dialog_host.h"
#include "ui/key_navigation.h"
#include "ui/navigator.h"
#include "ui/screen.h"
#include "ui/tv_input.h"

#include <QQuickItem>
#include <QQuickView>
#include <QTest>

using namespace korvala;

namespace {

struct Harness {
    test::TempDataDir dir;
    std::unique_ptr<AppContext> context;
    QQuickView view;

    explicit Harness(bool tv, const QString& fixture = QStringLiteral("qml/ControlsHarness.qml")) {
        AppOptions options;
        options.dataDir = dir.path();
        options.tvMode = tv;
        context = std::make_unique<AppContext>(options);
        context->setRoutes(std::make_unique<ShellRoutes>(context.get()));
        prepareEngine(view.engine(), context.get());
        view.setSource(QUrl::fromLocalFile(test::fixturePath(fixture)));
        new KeyNavigation(&view, context.get());
        view.show();
    }
    QQuickItem* item(const QString& name) const { return test::findItem(view.contentItem(), name); }
    QString focused() const {
        return view.activeFocusItem() ? view.activeFocusItem()->objectName() : QString();
    }
    void key(Qt::Key k, int times = 1) {
        for (int i = 0; i < times; ++i)
            QTest::keyClick(&view, k);
    }
};

// The item lies wholly inside the view's frame.
bool shownIn(const QQuickItem* item, const QQuickItem* view) {
    const QRectF r = item->mapRectToItem(view, QRectF(0, 0, item->width(), item->height()));
    return r.top() > -0.5 && r.left() > -0.5 && r.bottom() < view->height() + 0.5 &&
           r.right() < view->width() + 0.5;
}

// The delegates a view has made so far.
int delegatesMade(const QQuickItem* view, const QString& prefix) {
    int made = 0;
    for (const QQuickItem* child : view->property("contentItem").value<QQuickItem*>()->childItems())
        made += child->objectName().startsWith(prefix) ? 1 : 0;
    return made;
}

} // namespace

class TestControls : public QObject {
    Q_OBJECT
private slots:
    void clockFormat_data();
    void clockFormat();
    void focusCallbackAndKeyHandler();
    void listKeysWalkALongList_data();
    void listKeysWalkALongList();
    void listKeysWalkAGrid();
    void listKeysPageAndEnds();
    void televisionScrollsFocusIntoMiddle_data();
    void televisionScrollsFocusIntoMiddle();
    void chipAndBackButton();
    void textEntryOverlay();
};

void TestControls::clockFormat_data() {
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("text");
    QTest::newRow("midnight") << QTime(0, 0) << "00:00";
    QTest::newRow("morning") << QTime(9, 5, 59) << "09:05";
    QTest::newRow("evening") << QTime(21, 30) << "21:30";
}

void TestControls::clockFormat() {
    QFETCH(QTime, time);
    Harness h(false);
    QVERIFY(h.item("clock"));
    QVariant text;
    QVERIFY(QMetaObject::invokeMethod(h.item("clock"), "_fmt", Q_RETURN_ARG(QVariant, text),
                                      Q_ARG(QVariant, QDateTime(QDate(2026, 12, 16), time))));
    QTEST(text.toString(), "text");
}

void TestControls::focusCallbackAndKeyHandler() {
    Harness h(false);
    QVERIFY(QTest::qWaitForWindowExposed(&h.view));
    h.item("row0")->forceActiveFocus();
    h.key(Qt::Key_Down);
    QCOMPARE(h.focused(), "row1");
    h.key(Qt::Key_Down);
    QCOMPARE(h.focused(), "row2");
    QCOMPARE(h.view.rootObject()->property("focusLog").toList(), QVariantList({true, false}));
    // The row's own handler takes Space; Enter falls through to activation.
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
    QCoreApplication::sendEvent(&h.view, &space);
    QVERIFY(space.isAccepted());
}

void TestControls::listKeysWalkALongList_data() {
    QTest::addColumn<bool>("tv");
    QTest::newRow("television") << true;
    QTest::newRow("desktop") << false;
}

void TestControls::listKeysWalkALongList() {
    QFETCH(bool, tv);
    Harness h(tv, "qml/ListKeysHarness.qml");
    QVERIFY(QTest::qWaitForWindowExposed(&h.view));
    QQuickItem* list = h.item("list");
    h.item("row0")->forceActiveFocus();

    // Down well past the ten rows in sight: each new row is made, current, focused and shown.
    for (int row = 1; row <= 30; ++row) {
        h.key(Qt::Key_Down);
        QCOMPARE(h.focused(), QString("row%1").arg(row));
        QCOMPARE(list->property("currentIndex").toInt(), row);
        QVERIFY2(shownIn(h.view.activeFocusItem(), list), qPrintable(h.focused()));
    }
    const QPointF middle = h.item("row30")->mapToItem(list, QPointF(150, 20));
    if (tv)
        QVERIFY2(std::abs(middle.y() - 200) < 1, qPrintable(QString::number(middle.y()))); // centred
    else
        QVERIFY2(std::abs(middle.y() - 380) < 1,
                 qPrintable(QString::number(middle.y()))); // at the bottom edge
    QVERIFY2(delegatesMade(list, "row") < 60, qPrintable(QString::number(delegatesMade(list, "row"))));

    // Across the list the key is the window's: the focus leaves the rows.
    h.key(Qt::Key_Right);
    QVERIFY2(!h.focused().startsWith("row"), qPrintable(h.focused()));

    // Focus that comes back by a click-like jump makes that row current.
    h.item("row28")->forceActiveFocus();
    QCOMPARE(list->property("currentIndex").toInt(), 28);
    h.key(Qt::Key_Up, 28);
    QCOMPARE(h.focused(), "row0");
    h.key(Qt::Key_Up); // the first row: out to the button above
    QCOMPARE(h.focused(), "aboveList");

    // The last rows, and out below them.
    list->setProperty("currentIndex", 19998);
    QTRY_VERIFY(h.item("row19998"));
    h.item("row19998")->forceActiveFocus();
    h.key(Qt::Key_Down);
    QCOMPARE(h.focused(), "row19999");
    QVERIFY(shownIn(h.item("row19999"), list));
    h.key(Qt::Key_Down);
    QCOMPARE(h.focused(), "belowList");
}

void TestControls::listKeysWalkAGrid() {
    Harness h(false, "qml/ListKeysHarness.qml");
    QVERIFY(QTest::qWaitForWindowExposed(&h.view));
    QQuickItem* grid = h.item("grid");
    h.item("cell0")->forceActiveFocus();
    h.key(Qt::Key_Up); // the top row: out to the button above
    QCOMPARE(h.focused(), "aboveGrid");

    h.item("cell0")->forceActiveFocus();
    h.key(Qt::Key_Right, 4);
    QCOMPARE(h.focused(), "cell4");
    h.key(Qt::Key_Right); // the end of a row goes on to the next
    QCOMPARE(h.focused(), "cell5");
    // Down through the eight rows, three of which are in sight at a time.
    for (int row = 2; row <= 7; ++row) {
        h.key(Qt::Key_Down);
        QCOMPARE(h.focused(), QString("cell%1").arg(row * 5));
        QVERIFY2(shownIn(h.view.activeFocusItem(), grid), qPrintable(h.focused()));
    }
    QCOMPARE(grid->property("currentIndex").toInt(), 35);
    h.key(Qt::Key_Down); // the last row: out below
    QCOMPARE(h.focused(), "belowGrid");

    h.item("cell38")->forceActiveFocus();
    h.key(Qt::Key_Right);
    QCOMPARE(h.focused(), "cell39");
    h.key(Qt::Key_Right); // the last cell: out to the side
    QCOMPARE(h.focused(), "besideGrid");
}

// Page Up and Down move by what is in sight (ten rows; a grid's three rows of
// five), Home and End to the ends; past an end the key is not taken.
void TestControls::listKeysPageAndEnds() {
    Harness h(false, "qml/ListKeysHarness.qml");
    QVERIFY(QTest::qWaitForWindowExposed(&h.view));
    QQuickItem* list = h.item("list");
    h.item("row0")->forceActiveFocus();
    const QList<QPair<Qt::Key, QString>> listSteps{
        {Qt::Key_PageDown, "row10"}, {Qt::Key_PageDown, "row20"},    {Qt::Key_PageUp, "row10"},
        {Qt::Key_End, "row19999"},   {Qt::Key_PageDown, "row19999"}, {Qt::Key_PageUp, "row19989"},
        {Qt::Key_Home, "row0"},      {Qt::Key_PageUp, "row0"}};
    for (const auto& [key, want] : listSteps) {
        h.key(key);
        QCOMPARE(h.focused(), want);
        QVERIFY2(shownIn(h.view.activeFocusItem(), list), qPrintable(want));
    }

    QQuickItem* grid = h.item("grid");
    h.item("cell7")->forceActiveFocus();
    const QList<QPair<Qt::Key, QString>> gridSteps{{Qt::Key_PageDown, "cell22"}, {Qt::Key_PageDown, "cell37"},
                                                   {Qt::Key_PageDown, "cell39"}, {Qt::Key_PageUp, "cell24"},
                                                   {Qt::Key_Home, "cell0"},      {Qt::Key_End, "cell39"}};
    for (const auto& [key, want] : gridSteps) {
        h.key(key);
        QCOMPARE(h.focused(), want);
        QVERIFY2(shownIn(h.view.activeFocusItem(), grid), qPrintable(want));
    }
}

void TestControls::televisionScrollsFocusIntoMiddle_data() {
    QTest::addColumn<bool>("tv");
    QTest::newRow("television") << true;
    QTest::newRow("desktop") << false;
}

void TestControls::televisionScrollsFocusIntoMiddle() {
    QFETCH(bool, tv);
    Harness h(tv);
    QVERIFY(QTest::qWaitForWindowExposed(&h.view));
    QQuickItem* list = h.item("list");
    h.item("row0")->forceActiveFocus();
    h.key(Qt::Key_Down, 12);
    QCOMPARE(h.focused(), "row12");
    if (tv) {
        // Row 12 centred: its middle at half the list's height.
        QTRY_VERIFY(std::abs(h.item("row12")->mapToItem(list, QPointF(0, 24)).y() - 200) < 2);
    } else {
        QTest::qWait(400);
        QCOMPARE(list->property("contentY").toReal(), 0.0);
    }
}

void TestControls::chipAndBackButton() {
    Harness h(false);
    QVERIFY(QTest::qWaitForWindowExposed(&h.view));
    h.item("chip")->forceActiveFocus();
    h.key(Qt::Key_Return);
    QCOMPARE(h.view.rootObject()->property("chipClicks").toInt(), 1);

    // The back button is the screen's back rule: a pushed screen closes.
    h.context->restart();
    h.context->routes().openSettings();
    QCOMPARE(h.context->navigator()->depth(), 2);
    h.view.rootObject()->setProperty("screen", QVariant::fromValue(h.context->navigator()->current()));
    h.item("back")->forceActiveFocus();
    h.key(Qt::Key_Return);
    QCOMPARE(h.context->navigator()->depth(), 1);
}

void TestControls::textEntryOverlay() {
    Harness h(true);
    QVERIFY(QTest::qWaitForWindowExposed(&h.view));
    // Cancel leaves the text alone.
    std::optional<std::optional<QString>> result;
    auto run = [&](bool obscure) {
        result.reset();
        [](AppContext* ctx, bool obscure, std::optional<std::optional<QString>>* out) -> QCoro::Task<> {
            *out = co_await openTvInput(ctx, QStringLiteral("M3U Linki"), QStringLiteral("http://a"), true,
                                        obscure);
        }(h.context.get(), obscure, &result);
    };

    run(false);
    QTRY_COMPARE(h.focused(), "tvInputField");
    QCOMPARE(h.item("tvInputField")->property("text").toString(), "http://a");
    h.key(Qt::Key_Up);
    QCOMPARE(h.focused(), "tvInputCancel");
    h.key(Qt::Key_Return);
    QTRY_VERIFY(result.has_value());
    QCOMPARE(*result, std::nullopt);

    run(false);
    QTRY_COMPARE(h.focused(), "tvInputField");
    QTest::keyClick(&h.view, Qt::Key_B, Qt::NoModifier);
    h.key(Qt::Key_Down);
    QCOMPARE(h.focused(), "tvInputOk");
    h.key(Qt::Key_Return);
    QTRY_VERIFY(result.has_value());
    QCOMPARE(*result, std::optional<QString>("http://ab"));

    run(true);
    QTRY_COMPARE(h.focused(), "tvInputField");
    QCOMPARE(h.item("tvInputField")->property("displayText").toString(), "••••••••");
    QTest::keyClick(&h.view, Qt::Key_Enter);
    QTRY_VERIFY(result.has_value());
    QCOMPARE(*result, std::optional<QString>("http://a"));
}

QTEST_MAIN(TestControls)
#include "tst_controls.moc"
