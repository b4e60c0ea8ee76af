/*
 * Checks escape_controls and unescape_controls against tables of text. Each row of the first table
 * is escaped, compared with the expected form, scanned for leftover control characters and
 * unescaped to the original. The second table holds malformed escapes, which unescape_controls
 * must hand back unchanged.
 */
#include "control_escape.h"

#include <QtTest>

// What a relay or a journal says reaches a terminal or a line of a line
// format without a control character in it, readable and unambiguous, and the
// escapes read back to the text they came from.
class TestControlEscape : public QObject
{
    Q_OBJECT

private slots:
    void escaped_data();
    void escaped();
    void lines_written_before_read_as_they_were_data();
    void lines_written_before_read_as_they_were();
};

void TestControlEscape::escaped_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain") << "869312000000001" << "869312000000001";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("Cyrillic untouched") << "Грузовик №7 «Ёлка»" << "Грузовик №7 «Ёлка»";
    QTest::newRow("screen clear") << "a\x1b[2Jb" << "a\\x1b[2Jb";
    QTest::newRow("window title, OSC ended by BEL") << "\x1b]0;owned\x07id" << "\\x1b]0;owned\\x07id";
    // ST is ESC followed by a backslash, so its two characters come out as \x1b and then a doubled
    // backslash.
    QTest::newRow("clipboard, OSC 52 ended by ST")
        << "\x1b]52;c;cm0gLXJmIH4=\x1b\\" << "\\x1b]52;c;cm0gLXJmIH4=\\x1b\\\\";
    QTest::newRow("tab, newline, carriage return") << "a\tb\nc\rd" << "a\\tb\\nc\\rd";
    // Built from QChar because a plain string literal would end at its NUL.
    QTest::newRow("NUL and the last C0") << QString(QChar(0)) + QChar(0x1f) << "\\x00\\x1f";
    QTest::newRow("DEL") << "x\x7f" << "x\\x7f";
    QTest::newRow("C1: CSI and the last") << QString(QChar(0x9b)) + "2J" + QChar(0x9f) << "\\x9b2J\\x9f";
    QTest::newRow("no-break space kept") << QString(QChar(0xa0)) << QString(QChar(0xa0));
    // The input holds a real backslash followed by x1b, not ESC; doubling the backslash keeps the
    // two apart when read back.
    QTest::newRow("backslash") << "C:\\fw\\x1b" << "C:\\\\fw\\\\x1b";
    QTest::newRow("Cyrillic beside an escape") << "Склад\x1b[31m" << "Склад\\x1b[31m";
}

void TestControlEscape::escaped()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    const QString e = escape_controls(text);
    QCOMPARE(e, shown);
    // Allows 0x20 to 0x7e and everything from 0xa0 up, which shuts out C0, DEL and C1.
    for (const QChar c : e)
        QVERIFY2(c.unicode() >= 0x20 && (c.unicode() < 0x7f || c.unicode() > 0x9f), qPrintable(e));
    QCOMPARE(unescape_controls(e), text);
}

void TestControlEscape::lines_written_before_read_as_they_were_data()
{
    QTest::addColumn<QString>("line");
    QTest::newRow("a path") << "D:\\units\\list";
    QTest::newRow("a lone backslash at the end") << "id\\";
    QTest::newRow("half an escape") << "id\\x4";
    QTest::newRow("not hexadecimal") << "id\\xzz";
}

void TestControlEscape::lines_written_before_read_as_they_were()
{
    QFETCH(QString, line);
    QCOMPARE(unescape_controls(line), line);
}

QTEST_APPLESS_MAIN(TestControlEscape)
#include "tst_control_escape.moc"
