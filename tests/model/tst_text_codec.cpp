#include "text_codec.h"

#include <QtTest>

// The tracker's texts are Windows-1251 both ways: every byte must come back as
// itself, and what the code page cannot hold must turn out the same on every
// build, so that settings files and packets stay byte for byte what they were.
class TestTextCodec : public QObject
{
    Q_OBJECT

private slots:
    void every_byte_round_trip_data();
    void every_byte_round_trip();
    void known_letters_data();
    void known_letters();
    void without_cp1251_form_data();
    void without_cp1251_form();
    void nul_bytes_are_kept();
};

void TestTextCodec::every_byte_round_trip_data()
{
    QTest::addColumn<int>("byte");
    for (int b = 0; b < 256; ++b)
        QTest::newRow(qPrintable(QStringLiteral("0x%1").arg(b, 2, 16, QLatin1Char('0')))) << b;
}

void TestTextCodec::every_byte_round_trip()
{
    QFETCH(int, byte);
    const QByteArray bytes(1, char(byte));
    const QString text = decode_cp1251(bytes);
    QCOMPARE(text.size(), 1);
    QVERIFY(!text.at(0).isSurrogate());
    if (byte < 0x80)
        QCOMPARE(int(text.at(0).unicode()), byte);
    QCOMPARE(encode_cp1251(text), bytes);
}

void TestTextCodec::known_letters_data()
{
    QTest::addColumn<int>("byte");
    QTest::addColumn<int>("unicode");
    QTest::newRow("А") << 0xc0 << 0x0410;
    QTest::newRow("я") << 0xff << 0x044f;
    QTest::newRow("Ё") << 0xa8 << 0x0401;
    QTest::newRow("ё") << 0xb8 << 0x0451;
    QTest::newRow("Ђ") << 0x80 << 0x0402;
    QTest::newRow("euro") << 0x88 << 0x20ac;
    QTest::newRow("numero") << 0xb9 << 0x2116;
    QTest::newRow("no-break space") << 0xa0 << 0x00a0;
    QTest::newRow("soft hyphen") << 0xad << 0x00ad;
    QTest::newRow("Ґ") << 0xa5 << 0x0490;
    QTest::newRow("ґ") << 0xb4 << 0x0491;
    QTest::newRow("trade mark") << 0x99 << 0x2122;
    // The one byte the code page leaves unassigned passes through as the C1 control.
    QTest::newRow("unassigned 0x98") << 0x98 << 0x0098;
}

void TestTextCodec::known_letters()
{
    QFETCH(int, byte);
    QFETCH(int, unicode);
    const QString text{QChar(char16_t(unicode))};
    QCOMPARE(decode_cp1251(QByteArray(1, char(byte))), text);
    QCOMPARE(encode_cp1251(text), QByteArray(1, char(byte)));
}

static QString units(std::initializer_list<char16_t> list)
{
    QString s;
    for (char16_t u : list)
        s.append(QChar(u));
    return s;
}

void TestTextCodec::without_cp1251_form_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    // A character the code page lacks becomes one question mark.
    QTest::newRow("latin e acute") << units({u'a', 0x00e9, u'b'}) << QByteArray("a?b");
    QTest::newRow("han") << units({0x4e2d}) << QByteArray("?");
    QTest::newRow("C1 control other than 0x98") << units({0x0081}) << QByteArray("?");
    QTest::newRow("replacement character") << units({0xfffd}) << QByteArray("?");
    // So does a character outside the basic plane: one mark for the pair.
    QTest::newRow("emoji") << units({0x0414, 0xd83d, 0xde00, 0x0430}) << QByteArray("\xc4?\xe0");
    QTest::newRow("last plane") << units({0xdbff, 0xdfff}) << QByteArray("?");
    // Broken pairs: a lone low half, or a high half not followed by a low one,
    // is one mark; a high half at the very end is dropped.
    QTest::newRow("lone low") << units({u'x', 0xdc00, u'y'}) << QByteArray("x?y");
    QTest::newRow("high then text") << units({0xd800, u'q'}) << QByteArray("?q");
    QTest::newRow("high then high") << units({0xd800, 0xd800, 0xdc00}) << QByteArray("??");
    QTest::newRow("high at end") << units({u'a', 0xd800}) << QByteArray("a");
    // Invisible format characters (zero-width spaces, direction marks, the BOM,
    // variation selectors, tags) have no form and leave nothing behind.
    QTest::newRow("zero width space") << units({u'1', 0x200b, u'2'}) << QByteArray("12");
    QTest::newRow("byte order mark") << units({0xfeff, u'A'}) << QByteArray("A");
    QTest::newRow("right-to-left mark") << units({0x200f}) << QByteArray();
    QTest::newRow("variation selector") << units({0x2764, 0xfe0f}) << QByteArray("?");
    QTest::newRow("tag character") << units({0xdb40, 0xdc41}) << QByteArray();
    QTest::newRow("musical format") << units({0xd834, 0xdd73}) << QByteArray();
    QTest::newRow("soft hyphen has a form") << units({0x00ad}) << QByteArray("\xad");
}

void TestTextCodec::without_cp1251_form()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(encode_cp1251(text), bytes);
}

void TestTextCodec::nul_bytes_are_kept()
{
    const QByteArray bytes("\xcf\0\xf0", 3);
    const QString text = decode_cp1251(bytes);
    QCOMPARE(text, units({0x041f, 0x0000, 0x0440}));
    QCOMPARE(encode_cp1251(text), bytes);
    QVERIFY(decode_cp1251(QByteArray()).isEmpty());
    QVERIFY(encode_cp1251(QString()).isEmpty());
}

QTEST_GUILESS_MAIN(TestTextCodec)
#include "tst_text_codec.moc"
