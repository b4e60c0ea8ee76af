// QrCodeEncoder: symbols that a standard reader decodes, the segmentation and
// version choices, the mask choice and every failure result.
#include "qr_code_encoder.h"
#include "zbar_reader.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Appends whole copies until there are enough bytes, then cuts: "ab" with 181 gives 90 pairs and a
// final "a". The pattern must not be empty, or the loop would not end for a positive length, and
// it cannot hold zero bytes because it is read as a C string.
QByteArray repeated(const char *pattern, int length)
{
    QByteArray s;
    while (s.size() < length)
        s += pattern;
    return s.left(length);
}

// Every byte value, in an order that mixes the modes.
QByteArray all_bytes()
{
    QByteArray s;
    // 97 is odd, so multiplying by it modulo 256 hits each byte value exactly once. The sequence
    // starts 13, 110, 207, 48: a control byte, a letter, a byte above 127 and a digit.
    for (int i = 0; i < 256; ++i)
        s += char((i * 97 + 13) & 0xFF);
    return s;
}

// Writes one letter for the mode and the length in bytes for each segment, such as "N7 B1 N7" for
// seven digits, a letter and seven digits. The mode indexes "NABK", so it has to be 0 to 3.
QString describe_segments(const QrCodeEncoder &e)
{
    QStringList parts;
    for (int i = 0; i < e.segment_count(); ++i)
        parts << QStringLiteral("%1%2").arg(QLatin1Char("NABK"[e.segment(i).mode])).arg(e.segment(i).length);
    return parts.join(QLatin1Char(' '));
}

// The four penalty rules, module by module, as the standard words them.
int reference_penalty(const QrCodeEncoder &e)
{
    const int n = e.symbol_size;
    // Swapping the coordinates lets one loop body scan both rows and columns. Positions outside
    // the symbol count as light, which the pattern search below needs when it looks past the
    // edges.
    auto dark = [&](int x, int y, bool by_rows) {
        const int cx = by_rows ? x : y;
        const int cy = by_rows ? y : x;
        return cx >= 0 && cy >= 0 && cx < n && cy < n && e.modules[cx][cy] != 0;
    };
    int score = 0;
    for (int pass = 0; pass < 2; ++pass) {
        const bool rows = pass == 0;
        for (int line = 0; line < n; ++line) {
            int run = 1;
            // Runs to n, one past the last module, so that a run touching the edge is closed and
            // scored like the others. The i < n test matters because dark() gives light out there:
            // without it a light run at the edge would go on and never be scored.
            for (int i = 1; i <= n; ++i) {
                if (i < n && dark(i, line, rows) == dark(i - 1, line, rows)) {
                    ++run;
                    continue;
                }
                // A run of 5 costs 3 and each further module 1, so a run of 7 costs 5.
                if (run >= 5)
                    score += 3 + run - 5;
                run = 1;
            }
            static const bool pattern[7] = {true, false, true, true, true, false, true};
            // Looks for the dark-light proportions 1:1:3:1:1 of a finder pattern, with a light
            // module on both sides so that wider bars do not match.
            for (int i = 0; i + 7 <= n; ++i) {
                bool match = !dark(i - 1, line, rows) && !dark(i + 7, line, rows);
                for (int k = 0; k < 7 && match; ++k)
                    match = dark(i + k, line, rows) == pattern[k];
                if (!match)
                    continue;
                // Four light modules on either side are enough, and having them on both still
                // costs 40 once. In row 3 of the top left finder pattern the match is at i = 0,
                // and the four positions before it lie outside the symbol, so it scores.
                bool before = true, after = true;
                for (int k = 1; k <= 4; ++k) {
                    before = before && !dark(i - k, line, rows);
                    after = after && !dark(i + 6 + k, line, rows);
                }
                if (before || after)
                    score += 40;
            }
        }
    }
    int dark_count = 0;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // Adding the cell itself needs modules to hold exactly 0 or 1, unlike dark(), which
            // accepts any nonzero value.
            dark_count += e.modules[x][y];
            // Blocks of 2 x 2 may overlap: a 3 x 3 area of one colour holds four of them and costs
            // 12.
            if (x + 1 < n && y + 1 < n) {
                const int c = e.modules[x][y];
                if (e.modules[x + 1][y] == c && e.modules[x][y + 1] == c && e.modules[x + 1][y + 1] == c)
                    score += 3;
            }
        }
    // Both divisions truncate, so the steps are coarse. With 441 modules, 200 dark ones give 54
    // percent light and cost nothing, while 190 give 56 percent and cost 10.
    const int light_percent = (n * n - dark_count) * 100 / (n * n);
    return score + 10 * (std::abs(50 - light_percent) / 5);
}

} // namespace

// Each _data() slot fills a table and Qt runs the test of the same name once per row. The rows
// share encoder_, so they also run over whatever the previous call left in it.
class QrCodeEncoderTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void decodes_with_zbar_data();
    void decodes_with_zbar();
    void segments_data();
    void segments();
    void version_choice_data();
    void version_choice();
    void rejects_bad_arguments_data();
    void rejects_bad_arguments();
    void mask_choice_follows_penalty_rules_data();
    void mask_choice_follows_penalty_rules();
    void reused_encoder_matches_fresh_one();

private:
    std::unique_ptr<QrCodeEncoder> encoder_ = std::make_unique<QrCodeEncoder>();
    QTemporaryDir dir_;
};

void QrCodeEncoderTest::initTestCase()
{
    // A failure here makes Qt skip the test functions, none of which could then write its
    // pictures.
    QVERIFY(dir_.isValid());
}

// Version 0 and mask -1 leave the choice to the encoder; other values force it. With extend set, a
// forced version may grow when the text does not fit.
void QrCodeEncoderTest::decodes_with_zbar_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("version");
    QTest::addColumn<bool>("extend");
    QTest::addColumn<int>("mask");
    QTest::addColumn<int>("expected_version");  // 0: not checked

    using E = QrCodeEncoder;
    QTest::newRow("imei") << QByteArray("356938035643809") << int(E::M) << 0 << true << -1 << 1;
    QTest::newRow("alphanumeric set") << QByteArray("PEXO-36 SN:1234 $%*+-./") << int(E::Q) << 0 << true << -1 << 0;
    QTest::newRow("lower case") << QByteArray("hello, world") << int(E::L) << 0 << true << -1 << 1;
    QTest::newRow("digits letter digits") << QByteArray("1234567a1234567") << int(E::H) << 0 << true << -1 << 0;
    QTest::newRow("mixed runs") << QByteArray("AB12cd345EF6789gh0IJ ab 0123456789012 XYZ") << int(E::M) << 0 << true << -1 << 0;
    QTest::newRow("utf-8 cyrillic") << QByteArray("Трекер Пексо 36") << int(E::H) << 0 << true << -1 << 0;
    // Windows-1251 letters pair up as Shift JIS codes and go out as kanji.
    QTest::newRow("windows-1251") << QByteArray("\xd2\xf0\xe5\xea\xe5\xf0 \xcf\xe5\xea\xf1\xee") << int(E::M) << 0 << true << -1 << 0;
    QTest::newRow("kanji") << QByteArray("\x93\xfa\x96\x7b\x8c\xea\x82\xa0\xeb\xbf") << int(E::Q) << 0 << true << -1 << 0;
    // The literal is split because a hex escape takes in all hex digits that follow: unsplit, 6789
    // would become part of the last escape.
    QTest::newRow("kanji between digits") << QByteArray("12345\x88\x9f\x93\x87" "6789") << int(E::L) << 0 << true << -1 << 0;
    QTest::newRow("every byte value") << all_bytes() << int(E::M) << 0 << true << -1 << 0;
    // The explicit size keeps the bytes after the first zero, where a plain C string would end.
    QTest::newRow("zero bytes") << QByteArray("a\0b\0\0c", 6) << int(E::L) << 0 << true << -1 << 1;
    for (int m = 0; m < 8; ++m)
        QTest::addRow("mask %d", m) << QByteArray("PEXO 36 label 000123") << int(E::Q) << 3 << false << m << 3;
    QTest::newRow("forced version 1") << QByteArray("42") << int(E::H) << 1 << false << -1 << 1;
    QTest::newRow("forced version 7") << QByteArray("version information") << int(E::L) << 7 << false << 5 << 7;
    QTest::newRow("extended from 1") << repeated("x", 20) << int(E::M) << 1 << true << -1 << 2;
    // The groups are versions 1 to 9, 10 to 26 and 27 to 40, which differ in the width of the
    // character count. Version 9 at M has 1456 data bits: 180 bytes take 4 + 8 + 1440 = 1452 and
    // fit, 181 take 1460 and move to version 10, where the count is 16 bits wide.
    QTest::newRow("8-bit end of group 1") << repeated("ab", 180) << int(E::M) << 0 << true << -1 << 9;
    QTest::newRow("8-bit start of group 2") << repeated("ab", 181) << int(E::M) << 0 << true << -1 << 10;
    // An exact fit: 552 digits take 4 + 12 + 1840 = 1856 bits, all that version 9 has at L. One
    // more digit needs version 10.
    QTest::newRow("numeric end of group 1") << repeated("0123456789", 552) << int(E::L) << 0 << true << -1 << 9;
    QTest::newRow("numeric start of group 2") << repeated("0123456789", 553) << int(E::L) << 0 << true << -1 << 10;
    QTest::newRow("8-bit end of group 2") << repeated("q", 1059) << int(E::M) << 0 << true << -1 << 26;
    QTest::newRow("8-bit start of group 3") << repeated("q", 1060) << int(E::M) << 0 << true << -1 << 27;
    QTest::newRow("alphanumeric end of group 2") << repeated("AB CD", 864) << int(E::H) << 0 << true << -1 << 26;
    QTest::newRow("alphanumeric start of group 3") << repeated("AB CD", 865) << int(E::H) << 0 << true << -1 << 27;
    // Indexed by level in the order L, M, Q, H, the same order as the letters in the row names.
    const int largest_bytes[4] = {2953, 2331, 1663, 1273};
    const int largest_digits[4] = {7089, 5596, 3993, 3057};
    for (int level = 0; level < 4; ++level) {
        QTest::addRow("largest 8-bit %c", "LMQH"[level]) << repeated("tracker ", largest_bytes[level]) << level << 0 << true << -1 << 40;
        QTest::addRow("largest numeric %c", "LMQH"[level]) << repeated("31415926", largest_digits[level]) << level << 0 << true << -1 << 40;
    }
}

void QrCodeEncoderTest::decodes_with_zbar()
{
    QFETCH(QByteArray, text);
    QFETCH(int, level);
    QFETCH(int, version);
    QFETCH(bool, extend);
    QFETCH(int, mask);
    QFETCH(int, expected_version);

    QrCodeEncoder &e = *encoder_;
    QVERIFY(e.encode(level, version, extend, mask, text.constData(), text.size()));
    if (expected_version)
        QCOMPARE(e.version, expected_version);
    // Version 1 has 21 modules a side and version 40 has 177.
    QCOMPARE(e.symbol_size, 17 + 4 * e.version);
    if (mask >= 0)
        QCOMPARE(e.mask, mask);
    QVERIFY(e.mask >= 0 && e.mask < 8);

    // The row name becomes the file name, "mask 3" giving mask_3.png, so rows do not overwrite
    // each other's picture.
    const QString path = dir_.filePath(QStringLiteral("%1.png").arg(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')));
    QVERIFY(write_symbol_png(e, path));
    QByteArray decoded;
    QString error;
    QVERIFY2(zbar_decode(path, &decoded, &error), qPrintable(error));
    // Compares whole byte arrays, so zero bytes and bytes above 127 must survive too.
    QCOMPARE(decoded, text);
}

// A new segment costs a header, so short runs are expected to join their neighbours and long ones
// to stand alone. The bit counts below use the header sizes of versions 1 to 9.
void QrCodeEncoderTest::segments_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("segments");
    QTest::addColumn<int>("version");

    QTest::newRow("15 digits") << QByteArray("356938035643809") << "N15" << 1;
    QTest::newRow("digits letter digits") << QByteArray("1234567a1234567") << "N7 B1 N7" << 1;
    QTest::newRow("alphanumeric") << QByteArray("HELLO WORLD") << "A11" << 1;
    // Joined, the six characters take 13 + 33 = 46 bits; apart, A3 takes 30 and N3 takes 24,
    // together 54.
    QTest::newRow("short digits join letters") << QByteArray("ABC123") << "A6" << 1;
    // Here splitting pays: A6 takes 46 bits and N10 takes 48, together 94, against 101 for all
    // sixteen characters as alphanumeric.
    QTest::newRow("long digits stay apart") << QByteArray("ABCDEF1234567890") << "A6 N10" << 1;
    QTest::newRow("lower case") << QByteArray("hello world") << "B11" << 1;
    // B2 and A2 would take 28 + 24 = 52 bits, one B4 takes 44.
    QTest::newRow("short runs become 8-bit") << QByteArray("ab1C") << "B4" << 1;
    // Two characters of two bytes each; the length counts bytes.
    QTest::newRow("kanji") << QByteArray("\x93\xfa\x96\x7b") << "K4" << 1;
    // A kanji needs two bytes, so the last one can only go out as 8-bit, and B3 at 36 bits is
    // shorter than A2 and B1 at 44.
    QTest::newRow("lone lead byte at the end") << QByteArray("AB\x93") << "B3" << 1;
}

void QrCodeEncoderTest::segments()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, segments);
    QFETCH(int, version);
    QrCodeEncoder &e = *encoder_;
    QVERIFY(e.encode(QrCodeEncoder::M, 0, true, -1, text.constData(), text.size()));
    QCOMPARE(describe_segments(e), segments);
    QCOMPARE(e.version, version);
}

void QrCodeEncoderTest::version_choice_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("length");  // below 1: up to the zero byte
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("version");
    QTest::addColumn<bool>("extend");
    QTest::addColumn<int>("expected");  // 0: encode fails

    using E = QrCodeEncoder;
    // As 8-bit data at M this needs 4 + 8 + 160 = 172 bits; version 1 has 128 and version 2 has
    // 224.
    const QByteArray needs_v2 = repeated("x", 20);
    QTest::newRow("empty, length 0") << QByteArray("") << 0 << int(E::M) << 0 << true << 0;
    QTest::newRow("empty, length -1") << QByteArray("") << -1 << int(E::M) << 0 << true << 0;
    // The array is 32 bytes long but length -1 stops after the five digits. Version 1 at H has 72
    // data bits, so it proves that the letters were not taken in.
    QTest::newRow("up to the zero byte") << QByteArray("12345\0abcdefghijklmnopqrstuvwxyz", 32) << -1 << int(E::H) << 0 << true << 1;
    QTest::newRow("forced 1 too small") << needs_v2 << 20 << int(E::M) << 1 << false << 0;
    QTest::newRow("forced 1 extended") << needs_v2 << 20 << int(E::M) << 1 << true << 2;
    QTest::newRow("forced larger kept") << QByteArray("short") << 5 << int(E::M) << 5 << false << 5;
    // extend permits a larger version but does not replace a forced one that is already big
    // enough.
    QTest::newRow("forced in group 2 kept") << QByteArray("short") << 5 << int(E::M) << 12 << true << 12;
    QTest::newRow("forced 40") << QByteArray("short") << 5 << int(E::L) << 40 << false << 40;
    // Growing from 9 to 10 crosses into the next group, so the wider character count has to be
    // allowed for as well.
    QTest::newRow("forced 9 extended into group 2") << repeated("ab", 181) << 181 << int(E::M) << 9 << true << 10;
    QTest::newRow("forced 9 not extended") << repeated("ab", 181) << 181 << int(E::M) << 9 << false << 0;
    const int largest_bytes[4] = {2953, 2331, 1663, 1273};
    for (int level = 0; level < 4; ++level) {
        const QByteArray fits = repeated("tracker ", largest_bytes[level]);
        QTest::addRow("8-bit fits 40 %c", "LMQH"[level]) << fits << fits.size() << level << 0 << true << 40;
        // Pairs with the row above it: the largest text fits version 40, and one more byte must be
        // refused even though extend is set.
        QTest::addRow("8-bit one byte too long %c", "LMQH"[level]) << fits + 'x' << fits.size() + 1 << level << 0 << true << 0;
    }
    QTest::newRow("numeric one digit too long L") << repeated("7", 7090) << 7090 << int(E::L) << 0 << true << 0;
    // 2958 segments before merging: more than the segment table holds.
    QTest::newRow("too many segments") << repeated("a1", 2958) << 2958 << int(E::L) << 0 << true << 0;
}

void QrCodeEncoderTest::version_choice()
{
    QFETCH(QByteArray, text);
    QFETCH(int, length);
    QFETCH(int, level);
    QFETCH(int, version);
    QFETCH(bool, extend);
    QFETCH(int, expected);
    QrCodeEncoder &e = *encoder_;
    QCOMPARE(e.encode(level, version, extend, -1, text.constData(), length), expected != 0);
    // After a refused call the version and size are not looked at, since 0 in the table stands for
    // failure.
    if (expected) {
        QCOMPARE(e.version, expected);
        QCOMPARE(e.symbol_size, 17 + 4 * expected);
    }
}

// Each row puts one argument just outside its range and keeps the others valid. The ranges are 0
// to 3 for the level, 0 to 40 for the version and -1 to 7 for the mask.
void QrCodeEncoderTest::rejects_bad_arguments_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("mask");
    QTest::newRow("level -1") << -1 << 0 << -1;
    QTest::newRow("level 4") << 4 << 0 << -1;
    QTest::newRow("version -1") << 1 << -1 << -1;
    QTest::newRow("version 41") << 1 << 41 << -1;
    QTest::newRow("mask -2") << 1 << 0 << -2;
    QTest::newRow("mask 8") << 1 << 0 << 8;
}

void QrCodeEncoderTest::rejects_bad_arguments()
{
    QFETCH(int, level);
    QFETCH(int, version);
    QFETCH(int, mask);
    QVERIFY(!encoder_->encode(level, version, true, mask, "PEXO", 4));
    // A null text is refused even with a positive length. This call does not depend on the row and
    // is simply repeated for each.
    QVERIFY(!encoder_->encode(QrCodeEncoder::M, 0, true, -1, nullptr, 4));
}

// The rows of equal bytes derive the level from the length: 10 and 250 leave 2, which is Q, and 60
// leaves 0, which is L.
void QrCodeEncoderTest::mask_choice_follows_penalty_rules_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("level");
    QTest::newRow("imei") << QByteArray("356938035643809") << int(QrCodeEncoder::M);
    QTest::newRow("url") << QByteArray("HTTPS://PEXO.EXAMPLE/UNIT/356938035643809") << int(QrCodeEncoder::H);
    QTest::newRow("zeros") << QByteArray(40, '\0') << int(QrCodeEncoder::L);
    QTest::newRow("version 7") << repeated("Pexo ", 120) << int(QrCodeEncoder::Q);
    QTest::newRow("version 20") << repeated("label", 600) << int(QrCodeEncoder::M);
    QTest::newRow("version 40") << repeated("\xff\x01", 1273) << int(QrCodeEncoder::H);
    // Runs of equal bytes leave long runs of equal modules.
    for (const char *run : {"\xff", "\x80", "0", "A"})
        for (int length : {10, 60, 250})
            QTest::addRow("run of %02x, %d", quint8(*run), length) << repeated(run, length) << length % 4;
}

// The chosen mask is the first of the lowest scores under the rules as worded,
// counted module by module over the eight symbols with forced masks.
void QrCodeEncoderTest::mask_choice_follows_penalty_rules()
{
    QFETCH(QByteArray, text);
    QFETCH(int, level);
    QrCodeEncoder &e = *encoder_;
    int best = -1;
    int best_score = 0;
    for (int m = 0; m < 8; ++m) {
        QVERIFY(e.encode(level, 0, true, m, text.constData(), text.size()));
        // Has to be scored before the next encode() replaces the modules.
        const int score = reference_penalty(e);
        // Strictly less keeps the earlier mask on a tie: scores of 500, 480 and 480 choose mask 1.
        if (best < 0 || score < best_score) {
            best = m;
            best_score = score;
        }
    }
    QVERIFY(e.encode(level, 0, true, -1, text.constData(), text.size()));
    QCOMPARE(e.mask, best);
}

// Encodes a large symbol first, then short texts with the same object and with a new one. Anything
// left over from the large symbol would show as a difference in version, mask or modules.
void QrCodeEncoderTest::reused_encoder_matches_fresh_one()
{
    QrCodeEncoder &used = *encoder_;
    const QByteArray big = repeated("\xa5\x5a", 2000);
    QVERIFY(used.encode(QrCodeEncoder::L, 0, true, -1, big.constData(), big.size()));
    for (const char *text : {"PEXO 36", "12345678901234567890", "x"}) {
        auto fresh = std::make_unique<QrCodeEncoder>();
        // Length -1 reads the text up to its terminating zero.
        QVERIFY(fresh->encode(QrCodeEncoder::M, 0, true, -1, text, -1));
        QVERIFY(used.encode(QrCodeEncoder::M, 0, true, -1, text, -1));
        // Checked before the modules, because equal versions mean equal sizes and the loops below
        // use the size of one symbol for both.
        QCOMPARE(used.version, fresh->version);
        QCOMPARE(used.mask, fresh->mask);
        for (int x = 0; x < used.symbol_size; ++x)
            for (int y = 0; y < used.symbol_size; ++y)
                QCOMPARE(used.modules[x][y], fresh->modules[x][y]);
    }
}

// Creates only a QCoreApplication, so these tests run without a display.
QTEST_GUILESS_MAIN(QrCodeEncoderTest)
#include "tst_qr_code_encoder.moc"
