/*
 * Checks the text lookup of Localisation and how the application context takes its language from
 * stored preferences. An unknown language falls back to English, an unknown key returns the key
 * itself, and every listed key has a text in Turkish, English and German. At start, a stored
 * language is used, or Turkish when none is stored. Changing the language writes it to disk before
 * the navigator is rebuilt to a single StartupDecider. No window is opened, so the tests run
 * without a GUI.
 */
#include "main/app_context.h"
#include "main/navigator.h"
#include "platform/preferences.h"
#include "profiles/startup_decider.h"
#include "settings/localisation.h"
#include "support/testsupport.h"

#include <QSignalSpy>
#include <QTest>

using namespace korvala;

class TestLocalisation : public QObject {
    Q_OBJECT
private slots:
    void lookupOrder_data();
    void lookupOrder();
    void everyKeyInEveryLanguage();
    void storedLanguageIsRestored_data();
    void storedLanguageIsRestored();
    void changingTheLanguageRebuildsFromTheStart();
};

void TestLocalisation::lookupOrder_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    QTest::newRow("tr") << "tr"
                        << "save"
                        << "Kaydet";
    QTest::newRow("de") << "de"
                        << "save"
                        << "Speichern";
    QTest::newRow("en") << "en"
                        << "pin_wrong"
                        << "Wrong PIN";
    // French has no texts of its own, so the English text is returned.
    QTest::newRow("unknown language falls to English") << "fr"
                                                       << "save"
                                                       << "Save";
    QTest::newRow("unknown key is itself") << "de"
                                           << "no_such_key"
                                           << "no_such_key";
    // Lookup is by exact key; "SAVE" is not "save" and comes back unchanged.
    QTest::newRow("case matters") << "tr"
                                  << "SAVE"
                                  << "SAVE";
    // t does not fill in "{slot}"; the placeholder is left for the caller.
    QTest::newRow("placeholder left alone") << "en"
                                            << "select_channel_for_slot"
                                            << "Select Channel for Slot {slot}";
}

void TestLocalisation::lookupOrder() {
    QFETCH(QString, language);
    QFETCH(QString, key);
    Localisation l;
    QSignalSpy changed(&l, &Localisation::appLanguageChanged);
    // Called twice with the same value. The default language is Turkish, so "tr" never notifies,
    // and any other language notifies only on the first call.
    l.setAppLanguage(language);
    l.setAppLanguage(language);
    QCOMPARE(changed.count(), language == "tr" ? 0 : 1); // only real changes notify
    // QTEST compares the looked-up text with the "text" column of the current row.
    QTEST(l.t(key), "text");
}

void TestLocalisation::everyKeyInEveryLanguage() {
    const QStringList keys = Localisation::keys();
    // Adding or removing a key changes this count.
    QCOMPARE(keys.size(), 138);
    // A set of the keys as large as the list means no key is listed twice.
    QCOMPARE(QSet<QString>(keys.begin(), keys.end()).size(), keys.size());
    for (const QString& key : keys) {
        for (const char* lang : {"tr", "en", "de"}) {
            const QString text = Localisation::lookup(QString::fromLatin1(lang), key);
            // Per lookupOrder, a text equal to its key is how an unknown key comes back, so this
            // catches a language without the key.
            QVERIFY2(!text.isEmpty() && text != key, qPrintable(key + "/" + lang));
        }
    }
    // Only the start and the end are checked, because this hint differs by language.
    QCOMPARE(Localisation::lookup("tr", "xtream_server_hint").left(15), "http://sunucu.o");
    QVERIFY(Localisation::lookup("de", "xtream_server_hint").endsWith(":8080"));
}

void TestLocalisation::storedLanguageIsRestored_data() {
    QTest::addColumn<QString>("stored"); // empty: no key
    QTest::addColumn<QString>("cancel");
    QTest::newRow("nothing stored") << ""
                                    << "İptal";
    QTest::newRow("de") << "de"
                        << "Abbrechen";
    QTest::newRow("fr") << "fr"
                        << "Cancel";
}

void TestLocalisation::storedLanguageIsRestored() {
    QFETCH(QString, stored);
    test::TempDataDir dir;
    if (!stored.isEmpty()) {
        // Scoped, so this Preferences is gone before the AppContext opens the same folder.
        Preferences prefs(dir.path());
        prefs.setString("app_lang", stored);
    }
    AppOptions options;
    options.dataDir = dir.path();
    AppContext context(options);
    // With nothing stored, the context runs in Turkish.
    QCOMPARE(context.appLanguage(), stored.isEmpty() ? "tr" : stored);
    QTEST(context.t("cancel"), "cancel");
}

void TestLocalisation::changingTheLanguageRebuildsFromTheStart() {
    test::TempDataDir dir;
    AppOptions options;
    options.dataDir = dir.path();
    AppContext context(options);
    context.restart();
    // A second screen is put on top of the first, so a rebuild back to a depth of one can be seen.
    context.navigator()->push(context.navigator()->current() ? new StartupDecider(&context) : nullptr);
    QCOMPARE(context.navigator()->depth(), 2);

    QString storedWhenRebuilt;
    // Reads the language from a new Preferences on the same folder at the moment the navigator
    // changes, which shows what was on disk when the rebuild happened.
    connect(context.navigator(), &Navigator::changed, this,
            [&] { storedWhenRebuilt = Preferences(dir.path()).stringOr("app_lang"); });
    context.changeLanguage("en");
    QCOMPARE(storedWhenRebuilt, "en"); // on disk before any screen is rebuilt
    QCOMPARE(context.appLanguage(), "en");
    QCOMPARE(context.navigator()->depth(), 1);
    // The rebuild starts again from the StartupDecider alone.
    QVERIFY(context.navigator()->currentAs<StartupDecider>());
    QCOMPARE(context.t("cancel"), "Cancel");
}

// No window is needed, so the application runs without a GUI.
QTEST_GUILESS_MAIN(TestLocalisation)
#include "tst_localisation.moc"
