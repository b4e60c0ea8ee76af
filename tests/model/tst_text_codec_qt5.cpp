/*
 * Holds decode_cp1251 and encode_cp1251 against QTextCodec's Windows-1251 codec. No expected bytes
 * are written down: both sides are computed at run time from the same input and compared.
 * initTestCase looks the codec up first and leaves it in a member the other tests read. Decoding
 * is checked over the 256 byte values, encoding over the Unicode code points and then over short
 * runs of surrogates that do not pair up.
 */
#include "text_codec.h"

#include <QTextCodec>
#include <QtTest>

// Built with Qt 5 only: our own Windows-1251 tables must give what Qt 5's
// codec gave, for every byte and every character, so that files and packets
// written before stay the same.
class TestTextCodecQt5 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void decode_matches_every_byte();
    void encode_matches_every_character();
    void encode_matches_broken_pairs_data();
    void encode_matches_broken_pairs();

private:
    QTextCodec *codec = nullptr;
};

void TestTextCodecQt5::initTestCase()
{
    codec = QTextCodec::codecForName("Windows-1251");
    // codecForName returns null when Qt has no such codec. The tests use the pointer unchecked, so
    // a failure here must stop them, and QtTest then skips them.
    QVERIFY(codec);
}

void TestTextCodecQt5::decode_matches_every_byte()
{
    QByteArray all;
    for (int b = 0; b < 256; ++b) {
        const QByteArray one(1, char(b));
        QCOMPARE(decode_cp1251(one), codec->toUnicode(one));
        all.append(one);
    }
    QCOMPARE(decode_cp1251(all), codec->toUnicode(all));
}

void TestTextCodecQt5::encode_matches_every_character()
{
    for (char32_t cp = 0; cp <= 0x10ffff; ++cp) {
        if (cp >= 0xd800 && cp <= 0xdfff)
            continue;
        // Above U+FFFF this makes a surrogate pair, two units for one character: U+1F600 becomes
        // d83d de00.
        const QString text = QString::fromUcs4(&cp, 1);
        const QByteArray mine = encode_cp1251(text);
        const QByteArray qt5 = codec->fromUnicode(text);
        if (mine != qt5)
            QFAIL(qPrintable(QStringLiteral("U+%1: %2 instead of %3").arg(uint(cp), 4, 16, QLatin1Char('0'))
                                 .arg(QString::fromLatin1(mine.toHex()), QString::fromLatin1(qt5.toHex()))));
    }
}

void TestTextCodecQt5::encode_matches_broken_pairs_data()
{
    QTest::addColumn<QString>("text");
    // Together they are a valid pair: 0x10000 + (1 << 10) + 0x37 is U+10437.
    const char16_t high = 0xd801, low = 0xdc37;
    const QList<QList<char16_t>> cases = {
        {high}, {low}, {high, high}, {low, low}, {low, high}, {high, low, low},
        {u'a', high}, {high, u'a'}, {high, 0x0410}, {high, 0x200b}, {0x200b, low},
        {high, high, low}, {u'a', high, low, u'b'},
    };
    for (const auto &units : cases) {
        QString text;
        QStringList name;
        for (char16_t u : units) {
            text.append(QChar(u));
            name << QString::number(u, 16);
        }
        QTest::newRow(qPrintable(name.join(QLatin1Char(' ')))) << text;
    }
}

void TestTextCodecQt5::encode_matches_broken_pairs()
{
    QFETCH(QString, text);
    QCOMPARE(encode_cp1251(text), codec->fromUnicode(text));
}

QTEST_GUILESS_MAIN(TestTextCodecQt5)
#include "tst_text_codec_qt5.moc"
