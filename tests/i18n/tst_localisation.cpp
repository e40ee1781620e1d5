/*
 * Tests translation lookup and how the application uses it: language selection, fallback to
 * English and then to the key itself, completeness of the translation table, restoring a stored
 * language at startup, and rebuilding navigation on a language change. keysUsedIn scans source
 * text for t(...) calls and collects the quoted snake_case words inside them. everyKeyUsedExists
 * first checks the scanner on one sample line, then runs it over every C++ and QML file under the
 * app sources against the known keys. Turkish is the default language, so selecting it is not a
 * change.
 */
#include "i18n/localisation.h"
#include "i18n/translations_table.h"
#include "platform/preferences.h"
#include "profiles/startup_decider.h"
#include "support/app_fixture.h"
#include "support/testsupport.h"
#include "ui/app_context.h"
#include "ui/navigator.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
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
    void everyKeyUsedExists();
};

namespace {

// The keys named in the arguments of t(...) calls of a source text (C++ and
// QML alike): every quoted snake_case word inside the call's parentheses.
QStringList keysUsedIn(const QString& text) {
    // The lookbehind keeps identifiers that merely end in t, such as set(, from matching, while
    // App.t( and ctx->t( still match.
    static const QRegularExpression call(QStringLiteral("(?<![A-Za-z0-9_])t\\("));
    // Only lower-case snake_case literals count, so other strings inside the call are not taken as
    // keys.
    static const QRegularExpression quoted(QStringLiteral("\"([a-z][a-z0-9_]*)\""));
    QStringList keys;
    auto it = call.globalMatch(text);
    while (it.hasNext()) {
        // capturedEnd is just past '(', so open is the parenthesis itself and depth becomes 1 on
        // the first step.
        const qsizetype open = it.next().capturedEnd() - 1;
        int depth = 0;
        qsizetype end = open;
        // Finds the matching ')' through nested calls; with none, end stops at the text's end and
        // the rest of the text is searched.
        for (; end < text.size(); ++end) {
            if (text.at(end) == '(')
                ++depth;
            else if (text.at(end) == ')' && --depth == 0)
                break;
        }
        auto words = quoted.globalMatch(text.mid(open, end - open));
        while (words.hasNext())
            keys << words.next().captured(1);
    }
    return keys;
}

} // namespace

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
    QTest::newRow("unknown language falls to English") << "fr"
                                                       << "save"
                                                       << "Save";
    QTest::newRow("unknown key is itself") << "de"
                                           << "no_such_key"
                                           << "no_such_key";
    QTest::newRow("case matters") << "tr"
                                  << "SAVE"
                                  << "SAVE";
    QTest::newRow("placeholder left alone") << "en"
                                            << "select_channel_for_slot"
                                            << "Select Channel for Slot {slot}";
}

void TestLocalisation::lookupOrder() {
    QFETCH(QString, language);
    QFETCH(QString, key);
    Localisation l;
    QSignalSpy changed(&l, &Localisation::appLanguageChanged);
    l.setAppLanguage(language);
    // The second call repeats the first, so at most one notification arrives; for tr, the default,
    // neither call notifies.
    l.setAppLanguage(language);
    QCOMPARE(changed.count(), language == "tr" ? 0 : 1); // only real changes notify
    QTEST(l.t(key), "text");
}

void TestLocalisation::everyKeyInEveryLanguage() {
    const QStringList keys = Localisation::keys();
    // One key per table row and no duplicates; then each key must have a non-empty text different
    // from itself in all three languages.
    QCOMPARE(keys.size(), qsizetype(kTranslationRows.size()));
    QCOMPARE(QSet<QString>(keys.begin(), keys.end()).size(), keys.size());
    for (const QString& key : keys) {
        for (const char* lang : {"tr", "en", "de"}) {
            const QString text = Localisation::lookup(QString::fromLatin1(lang), key);
            QVERIFY2(!text.isEmpty() && text != key, qPrintable(key + "/" + lang));
        }
    }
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
        Preferences prefs(dir.path());
        prefs.setString("app_lang", stored);
    }
    AppOptions options;
    options.dataDir = dir.path();
    AppContext context(options);
    // With no stored key the context starts in Turkish; an unsupported stored code like fr is kept
    // as the language while its lookups fall back to English.
    QCOMPARE(context.appLanguage(), stored.isEmpty() ? "tr" : stored);
    QTEST(context.t("cancel"), "cancel");
}

void TestLocalisation::changingTheLanguageRebuildsFromTheStart() {
    test::AppFixture f;
    AppContext& context = *f.context;
    context.restart();
    context.routes().openSettings();
    // Restart, then opening settings, gives a stack of two screens.
    QCOMPARE(context.navigator()->depth(), 2);

    QString storedWhenRebuilt;
    // Reads the stored language on each navigator change, to prove it is saved before any rebuild.
    connect(context.navigator(), &Navigator::changed, this,
            [&] { storedWhenRebuilt = Preferences(f.dir.path()).stringOr("app_lang"); });
    context.changeLanguage("en");
    QCOMPARE(storedWhenRebuilt, "en"); // on disk before any screen is rebuilt
    QCOMPARE(context.appLanguage(), "en");
    // The change resets navigation to a single StartupDecider screen.
    QCOMPARE(context.navigator()->depth(), 1);
    QVERIFY(context.navigator()->currentAs<StartupDecider>());
    QCOMPARE(context.t("cancel"), "Cancel");
}

void TestLocalisation::everyKeyUsedExists() {
    // The scanner itself: keys in plain, QStringLiteral, u"" and conditional forms.
    QCOMPARE(
        keysUsedIn(R"(App.t("cancel"); ctx->t(ok ? QStringLiteral("pin_change") : u"pin_set_title"); t(x))"),
        (QStringList{"cancel", "pin_change", "pin_set_title"}));

    const QStringList known = Localisation::keys();
    QStringList missing;
    int used = 0;
    QDirIterator it(QStringLiteral(KORVALA_SOURCE_DIR "/app"), {"*.cpp", "*.h", "*.qml"}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        QVERIFY(file.open(QIODevice::ReadOnly));
        for (const QString& key : keysUsedIn(QString::fromUtf8(file.readAll()))) {
            ++used;
            if (!known.contains(key))
                missing << QDir(KORVALA_SOURCE_DIR).relativeFilePath(file.fileName()) + ": " + key;
        }
    }
    // A lower bound, so a scanner or directory walk that silently finds nothing still fails.
    QVERIFY(used > 50);
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join('\n')));
}

QTEST_GUILESS_MAIN(TestLocalisation)
#include "tst_localisation.moc"
