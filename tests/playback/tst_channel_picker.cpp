// The channel picker's filter, tabs, header and width, without a window.
#include "playback/channel_picker.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace korvala;
using Field = ChannelEntry::Field;

namespace {

ChannelEntry named(const QString& name) {
    return ChannelEntry{{Field::Name, name}, {Field::Url, "http://lab/" + name}};
}

// Three live categories in this order; Haber ends with an entry that has only an address, so the
// filter rows can show when a nameless entry stays and when it goes.
CategoryMap live() {
    return {{"Ulusal", {named("TRT 1"), named("İSTANBUL TV"), named("show tv")}},
            {"Haber", {named("Haber Global"), named("CNN Türk"), ChannelEntry{{Field::Url, "http://lab/x"}}}},
            {"Yerel", {named("Kanal İstanbul"), named("Ege TV")}}};
}

// Of these two series, only "İstanbul Hikayeleri" matches "istanbul", which the type switch in
// tabsFollowTheFilter relies on.
CategoryMap series() {
    return {{"Dram", {named("İstanbul Hikayeleri"), named("Kuruluş")}}};
}

// Flattens a map into one "Category: a, b" string per category, in map order, so one comparison
// covers category order, entry order and which categories the filter dropped. A nameless entry
// adds an empty name, so Haber reads "Haber Global, CNN Türk, " with a trailing separator.
QStringList names(const CategoryMap& map) {
    QStringList out;
    for (const CategoryEntries& c : map) {
        QStringList entries;
        for (const ChannelEntry& e : c.entries)
            entries << e.name();
        out << c.name + ": " + entries.join(", ");
    }
    return out;
}

} // namespace

class TestChannelPicker : public QObject {
    Q_OBJECT
private slots:
    void filter_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("kept");
        // The expected list is names(live()) itself, trailing empty name included, so an empty
        // query returns the map unchanged.
        QTest::newRow("empty query keeps all, nameless too") << "" << names(live());
        // Haber has no match and disappears as a whole; a category is kept only while at least one
        // of its entries matches.
        QTest::newRow("small letters find capitals, İ as i")
            << "istanbul" << QStringList{"Ulusal: İSTANBUL TV", "Yerel: Kanal İstanbul"};
        QTest::newRow("capitals find small letters") << "SHOW" << QStringList{"Ulusal: show tv"};
        QTest::newRow("İ typed") << "İSTANBUL" << QStringList{"Ulusal: İSTANBUL TV", "Yerel: Kanal İstanbul"};
        QTest::newRow("nothing") << "zzz" << QStringList{};
        // A single blank is not treated as an empty query. Every named entry here contains a
        // space, so all of them stay and only the nameless one goes.
        QTest::newRow("a blank") << " "
                                 << QStringList{"Ulusal: TRT 1, İSTANBUL TV, show tv",
                                                "Haber: Haber Global, CNN Türk",
                                                "Yerel: Kanal İstanbul, Ege TV"};
    }
    void filter() {
        QFETCH(QString, query);
        QFETCH(QStringList, kept);
        // The filter is a free function over a map and a query, so it is tested here without any
        // panel.
        QCOMPARE(names(filterPickerCategories(live(), query)), kept);
    }

    void headerAndWidth_data() {
        QTest::addColumn<double>("screen");
        QTest::addColumn<double>("width");
        // The rows pin the width at four screen sizes; 1280 and 3840 both give 480, so the width
        // stops growing from 1280 on.
        QTest::newRow("small window") << 640.0 << 320.0;
        QTest::newRow("1000") << 1000.0 << 380.0;
        QTest::newRow("1280 x 720") << 1280.0 << 480.0;
        QTest::newRow("4K") << 3840.0 << 480.0;
    }
    void headerAndWidth() {
        QFETCH(double, screen);
        QFETCH(double, width);
        QCOMPARE(ChannelPickerPanel::panelWidth(screen), width);
        // Slot index 2 shows as 3 in both places, so every {slot} is replaced by the index plus
        // one. This check runs once per data row, whatever the screen.
        ChannelPickerPanel panel(2, {}, {}, {}, "Slot {slot} için Kanal Seçin {slot}");
        QCOMPARE(panel.headerText(), "Slot 3 için Kanal Seçin 3");
    }

    void tabsFollowTheFilter() {
        // The third map stays empty, so switching to "Movie" later finds nothing.
        ChannelPickerPanel panel(0, live(), {}, series(), "{slot}");
        // The testers check the models' signals and structure on every change for as long as they
        // live, so each filter and type change below is checked as well.
        QAbstractItemModelTester tabsTester(panel.tabs());
        QAbstractItemModelTester entriesTester(panel.entries());
        QCOMPARE(panel.pickerType(), "Live");
        QCOMPARE(panel.tabs()->names(), (QStringList{"Ulusal", "Haber", "Yerel"}));
        // Tab 2 is Yerel, with its two entries.
        panel.selectTab(2);
        QCOMPARE(panel.entries()->rowCount(), 2);
        // Typing keeps the tab on its category while it is shown...
        panel.setPickerQuery("İst");
        QCOMPARE(panel.tabs()->names(), (QStringList{"Ulusal", "Yerel"}));
        QCOMPARE(panel.currentCategory(), "Yerel");
        QCOMPARE(panel.currentTab(), 1);
        // ...and goes to the first tab when its category is gone.
        panel.setPickerQuery("trt");
        QCOMPARE(panel.currentCategory(), "Ulusal");
        panel.setPickerQuery("");
        panel.selectTab(1);
        // With "e", Ulusal has no match and drops out, while Haber (tab 1) and Yerel stay, so
        // Haber keeps the selection at its new index 0.
        panel.setPickerQuery("e"); // the first tab goes, its own stays
        QCOMPARE(panel.currentCategory(), "Haber");
        // The type changes the tabs and starts at the first; the query stays.
        panel.setPickerQuery("istanbul");
        panel.setPickerType("Series");
        QCOMPARE(panel.pickerQuery(), "istanbul");
        QCOMPARE(panel.tabs()->names(), QStringList{"Dram"});
        QCOMPARE(panel.currentTab(), 0);
        QCOMPARE(panel.entries()->rows().first().entry.name(), "İstanbul Hikayeleri");
        // A type without entries, or a query without matches: nothing found.
        panel.setPickerType("Movie");
        QVERIFY(panel.isEmpty());
        QCOMPARE(panel.entries()->rowCount(), 0);
        panel.choose(0); // nothing to choose
        QVERIFY(!panel.isFinished());
    }

    void choosingClosesWithTheEntry() {
        ChannelPickerPanel panel(1, live(), {}, {}, "{slot}");
        // The panel is a DialogState, so its closed signal can be counted here.
        QSignalSpy closed(&panel, &DialogState::closed);
        // Tab 1 is Haber with three rows, so row 5 is out of range and row 1 is CNN Türk.
        panel.selectTab(1);
        panel.choose(5); // out of range
        QVERIFY(!panel.isFinished());
        panel.choose(1);
        QCOMPARE(closed.size(), 1);
        QVERIFY(panel.isAccepted());
        QCOMPARE(panel.result()->name(), "CNN Türk");
        // Once the panel is accepted, a later choice leaves the result as it was.
        panel.choose(0);
        QCOMPARE(panel.result()->name(), "CNN Türk");
    }
};

QTEST_MAIN(TestChannelPicker)
#include "tst_channel_picker.moc"
