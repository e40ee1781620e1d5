// Text from a playlist, a guide, a server or a phone is shown as plain text.
// Qt's Text and Label read a text that starts with a tag as rich text when no
// format is set: a channel named "<img src=//host/x>" would fetch a picture
// from any address or share, and "<font size=40>" restyle the screen. This
// reads every view and lists each text element whose text can come from
// outside and that does not set `textFormat: Text.PlainText`.
//
// The rule is strict so it can be checked without knowing where a property's
// value comes from: a `Text` or `Label` may leave the format unset only when
// its text is nothing but string literals and `App.t("key")` looks-ups of our
// own table, joined with "+". A control that draws its text with the style's
// own label (a Button without a `contentItem`) may not show other text.
#include "support/testsupport.h"

#include <QDebug>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

namespace {

// The text with comments blanked and string contents replaced by '_', so
// braces and colons inside them never count; positions and lines stay.
QString masked(const QString& source) {
    QString out = source;
    const qsizetype n = source.size();
    for (qsizetype i = 0; i < n;) {
        if (source.mid(i, 2) == u"//") {
            for (; i < n && source[i] != u'\n'; ++i)
                out[i] = u' ';
        } else if (source.mid(i, 2) == u"/*") {
            const qsizetype end = source.indexOf(u"*/", i + 2);
            const qsizetype stop = end < 0 ? n : end + 2;
            for (; i < stop; ++i)
                if (source[i] != u'\n')
                    out[i] = u' ';
        } else if (source[i] == u'"' || source[i] == u'\'' || source[i] == u'`') {
            const QChar quote = source[i++];
            for (; i < n && source[i] != quote; ++i) {
                if (source[i] == u'\\' && i + 1 < n)
                    out[i++] = u'_';
                out[i] = u'_';
            }
            ++i;
        } else {
            ++i;
        }
    }
    return out;
}

struct Binding {
    QString value; // as written, comments blanked
    int line = 0;
};

// The bindings an element's body sets itself (not its children's): statements
// end at a line end or ';' outside brackets.
QHash<QString, Binding> bindingsOf(const QString& source, const QString& mask, qsizetype begin, qsizetype end,
                                   int firstLine) {
    static const QRegularExpression binding(QStringLiteral("^\\s*([A-Za-z_][\\w.]*)\\s*:(?!:)"));
    QHash<QString, Binding> found;
    int depth = 0;
    int line = firstLine;
    qsizetype start = begin;
    int startLine = line;
    for (qsizetype i = begin; i <= end; ++i) {
        const QChar c = i < end ? mask[i] : u'\n';
        if (c == u'{' || c == u'(' || c == u'[')
            ++depth;
        else if (c == u'}' || c == u')' || c == u']')
            --depth;
        if ((c == u'\n' || c == u';') && depth == 0) {
            const QString statement = mask.mid(start, i - start);
            const auto m = binding.match(statement);
            if (m.hasMatch() && !found.contains(m.captured(1))) {
                QString value = source.mid(start + m.capturedEnd(0), i - start - m.capturedEnd(0));
                // Comments out, strings kept as written.
                const QString valueMask = mask.mid(start + m.capturedEnd(0), value.size());
                for (qsizetype k = 0; k < value.size(); ++k)
                    if (valueMask[k] == u' ' && value[k] != u' ' && value[k] != u'"' && value[k] != u'\'')
                        value[k] = u' ';
                found.insert(m.captured(1), {value.simplified(), startLine});
            }
            start = i + 1;
            startLine = line + (c == u'\n' ? 1 : 0);
        }
        if (c == u'\n')
            ++line;
    }
    return found;
}

// Only our own words: string literals and App.t("key"), joined with '+'.
bool isOwnText(const QString& value) {
    // (Raw strings here would confuse moc's own preprocessor.)
    static const QString literal = QStringLiteral("\"(?:[^\"\\\\]|\\\\.)*\"|'(?:[^'\\\\]|\\\\.)*'");
    static const QRegularExpression own(
        QStringLiteral("^\\s*(?:(?:App\\.t\\(\\s*(?:%1)\\s*\\)|%1)\\s*(?:\\+\\s*(?=\\S))?)+$").arg(literal));
    return own.match(value).hasMatch();
}

bool isPlain(const QHash<QString, Binding>& b) {
    const QString format = b.value(QStringLiteral("textFormat")).value;
    return format == u"Text.PlainText" || format == u"TextEdit.PlainText";
}

// "line: what is wrong" for each text element of one view.
QStringList findings(const QString& source) {
    static const QStringList labels{"Text", "Label"};
    static const QStringList editors{"TextEdit", "TextArea"};
    static const QStringList styleLabels{"Button",      "TabButton",     "ItemDelegate",   "MenuItem",
                                         "CheckBox",    "RadioButton",   "Switch",         "ToolButton",
                                         "RoundButton", "CheckDelegate", "SwitchDelegate", "RadioDelegate",
                                         "DelayButton", "SwipeDelegate", "MenuBarItem"};
    static const QRegularExpression typeBefore(
        QStringLiteral("(?:^|[\\s:;{}])([A-Z][\\w]*(?:\\.[A-Z]\\w*)*)\\s*$"));
    const QString mask = masked(source);
    struct Frame {
        QString type; // empty: a block of script or an object literal
        qsizetype bodyStart;
        int line;
    };
    QList<Frame> stack;
    QStringList out;
    int line = 1;
    for (qsizetype i = 0; i < mask.size(); ++i) {
        const QChar c = mask[i];
        if (c == u'\n') {
            ++line;
        } else if (c == u'{') {
            const qsizetype from = qMax<qsizetype>(0, i - 200);
            const auto m = typeBefore.match(mask.mid(from, i - from));
            stack.append({m.hasMatch() ? m.captured(1).section(u'.', -1) : QString(), i + 1, line});
        } else if (c == u'}' && !stack.isEmpty()) {
            const Frame frame = stack.takeLast();
            if (frame.type.isEmpty())
                continue;
            const auto b = bindingsOf(source, mask, frame.bodyStart, i, frame.line);
            if (!b.contains(QStringLiteral("text")))
                continue;
            const Binding text = b.value(QStringLiteral("text"));
            const QString where =
                QStringLiteral("%1: %2 shows `%3`").arg(text.line).arg(frame.type, text.value);
            const bool own = isOwnText(text.value);
            if (labels.contains(frame.type) && !own && !isPlain(b))
                out << where + QStringLiteral(" without textFormat: Text.PlainText");
            else if (editors.contains(frame.type) && b.contains(QStringLiteral("textFormat")) && !own &&
                     !isPlain(b))
                out << where + QStringLiteral(" in a rich text format");
            else if (styleLabels.contains(frame.type) && !own && !b.contains(QStringLiteral("contentItem")))
                out << where +
                           QStringLiteral(" through the style's label (give it a plain Text as contentItem)");
        }
    }
    std::sort(out.begin(), out.end(), [](const QString& a, const QString& b) {
        return a.section(u':', 0, 0).toInt() < b.section(u':', 0, 0).toInt();
    });
    return out;
}

} // namespace

class TestPlainText : public QObject {
    Q_OBJECT
private slots:
    void everyViewShowsOutsideTextPlain();
    void theRule_data();
    void theRule();
};

void TestPlainText::everyViewShowsOutsideTextPlain() {
    const QString appDir = QStringLiteral(KORVALA_SOURCE_DIR "/app");
    QStringList found;
    int views = 0;
    QDirIterator it(appDir, {"*.qml"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
        ++views;
        for (const QString& f : findings(QString::fromUtf8(file.readAll())))
            found << QDir(appDir).relativeFilePath(path) + u':' + f;
    }
    QVERIFY(views > 50);
    found.sort();
    // One line each (a failure message would be cut short).
    for (const QString& f : std::as_const(found))
        qInfo().noquote() << f;
    QVERIFY2(found.isEmpty(), qPrintable(QString::number(found.size()) + u" text elements listed above"_qs));
}

void TestPlainText::theRule_data() {
    QTest::addColumn<QString>("qml");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("a label of outside text")
        << u"Item {\n  Label {\n    text: row.name\n  }\n}\n"_qs
        << QStringList{"3: Label shows `row.name` without textFormat: Text.PlainText"};
    QTest::newRow("plain") << u"Label {\n  text: row.name\n  textFormat: Text.PlainText\n}\n"_qs
                           << QStringList{};
    QTest::newRow("on one line")
        << u"Row { Text { text: a.b; textFormat: Text.PlainText } Text { text: c }\n}"_qs
        << QStringList{"1: Text shows `c` without textFormat: Text.PlainText"};
    QTest::newRow("rich text asked for")
        << u"Text {\n  text: row.desc\n  textFormat: Text.RichText\n}\n"_qs
        << QStringList{"2: Text shows `row.desc` without textFormat: Text.PlainText"};
    QTest::newRow("our own words")
        << u"Column {\n  Text { text: App.t(\"title\") }\n"
           u"  Label { text: \"•\" + App.t('x') + \" \" }\n  Text { text: \"a\" }\n}"_qs
        << QStringList{};
    QTest::newRow("our words chosen by a condition count as outside")
        << u"Text {\n  text: busy ? App.t(\"a\") : App.t(\"b\")\n}\n"_qs
        << QStringList{
               "2: Text shows `busy ? App.t(\"a\") : App.t(\"b\")` without textFormat: Text.PlainText"};
    QTest::newRow("a key that is not a literal")
        << u"Text {\n  text: App.t(modelData)\n}\n"_qs
        << QStringList{"2: Text shows `App.t(modelData)` without textFormat: Text.PlainText"};
    QTest::newRow("text joined over lines")
        << u"Text {\n  text: App.t(\"a\") + (\n     row.name)\n}\n"_qs
        << QStringList{"2: Text shows `App.t(\"a\") + ( row.name)` without textFormat: Text.PlainText"};
    QTest::newRow("a child's binding is the child's")
        << u"Item {\n  property string text: row.name\n  Text {\n    text: parent.text\n    textFormat: Text.PlainText\n  }\n}\n"_qs
        << QStringList{};
    QTest::newRow("a control as delegate, drawn by the style")
        << u"ListView {\n  delegate: ItemDelegate {\n    text: model.name\n  }\n}\n"_qs
        << QStringList{"3: ItemDelegate shows `model.name` through the style's label (give it a plain Text "
                       "as contentItem)"};
    QTest::newRow("a control with its own content")
        << u"Button {\n  text: model.name\n  contentItem: Text { text: parent.text; textFormat: Text.PlainText }\n}\n"_qs
        << QStringList{};
    QTest::newRow("braces and colons in strings and comments")
        << u"Text {\n  // Text { text: x }\n  text: \"{ a: b }\" + App.t(\"k\") /* } */\n}\n"_qs
        << QStringList{};
    QTest::newRow("a script block is no element")
        << u"Item {\n  function f() { if (a) { return {text: b} } }\n  Label { text: \"x\" }\n}\n"_qs
        << QStringList{};
    QTest::newRow("a qualified type")
        << u"T.Label {\n  text: row.name\n}\n"_qs
        << QStringList{"2: Label shows `row.name` without textFormat: Text.PlainText"};
}

void TestPlainText::theRule() {
    QFETCH(QString, qml);
    QFETCH(QStringList, expected);
    QCOMPARE(findings(qml), expected);
}

QTEST_GUILESS_MAIN(TestPlainText)
#include "tst_plain_text.moc"
