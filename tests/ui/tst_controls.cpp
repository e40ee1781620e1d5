// The remote-style controls in a real window: focus, keys, scrolling, text entry.
#include "ui/app_context.h"
#include "shell/application.h"
#include "shell/shell_routes.h"
#include "ui/dialog_host.h"
#include "ui/navigator.h"
#include "ui/screen.h"
#include "ui/key_navigation.h"
#include "ui/tv_input.h"
#include "support/testsupport.h"

#include <QQuickItem>
#include <QQuickView>
#include <QTest>

using namespace korvala;

namespace {

struct Harness {
    test::TempDataDir dir;
    std::unique_ptr<AppContext> context;
    QQuickView view;

    explicit Harness(bool tv) {
        AppOptions options;
        options.dataDir = dir.path();
        options.tvMode = tv;
        context = std::make_unique<AppContext>(options);
        context->setRoutes(std::make_unique<ShellRoutes>(context.get()));
        prepareEngine(view.engine(), context.get());
        view.setSource(QUrl::fromLocalFile(test::fixturePath("qml/ControlsHarness.qml")));
        new KeyNavigation(&view, context.get());
        view.show();
    }
    QQuickItem* item(const QString& name) const { return test::findItem(view.contentItem(), name); }
    QString focused() const { return view.activeFocusItem() ? view.activeFocusItem()->objectName() : QString(); }
    void key(Qt::Key k, int times = 1) {
        for (int i = 0; i < times; ++i)
            QTest::keyClick(&view, k);
    }
};

} // namespace

class TestControls : public QObject {
    Q_OBJECT
private slots:
    void clockFormat_data();
    void clockFormat();
    void focusCallbackAndKeyHandler();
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
            *out = co_await openTvInput(ctx, QStringLiteral("M3U Linki"), QStringLiteral("http://a"), true, obscure);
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
