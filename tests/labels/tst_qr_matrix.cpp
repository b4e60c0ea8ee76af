// Where the standard leaves nothing open (same segments, version, level and
// mask) our symbol must equal libqrencode's and qrcodegen's module for module.
#include "qr_code_encoder.h"

#include <QTest>

#include <qrcodegen/qrcodegen.hpp>
#include <qrencode.h>

#include <memory>
#include <vector>

// libqrencode's encoder with a forced mask: exported, but its header is not installed.
extern "C" QRcode *QRcode_encodeMask(QRinput *input, int mask);

namespace {

// Strings pieces together cyclically from the given index, so that neighbouring versions start in
// different modes. For index 1 and length 8 the result is "PEXO-36 ". The final cut counts bytes
// and may split a two-byte character, which leaves a lone byte to encode.
QByteArray text_for(int index, int length)
{
    static const char *const pieces[] = {"356938035643809", "PEXO-36 ", "label ", "\x93\xfa\x96\x7b",
                                         "0042", "ABCDEF", "\xd0\x9f\xd0\xb5", "%+:", "999999999"};
    QByteArray s;
    for (int i = index; s.size() < length; ++i)
        s += pieces[i % 9];
    return s.left(length);
}

// The bits of a kanji segment as the standard forms them from Shift JIS codes.
std::vector<bool> kanji_bits(const QByteArray &part)
{
    std::vector<bool> bits;
    // Takes two bytes at a time; an odd last byte would be left out.
    for (int i = 0; i + 1 < part.size(); i += 2) {
        const unsigned code = unsigned(quint8(part[i])) << 8 | quint8(part[i + 1]);
        // Folds the two Shift JIS ranges into one. For 0x93FA, v is 0x12BA and the value 0x12 *
        // 0xC0 + 0xBA = 3642.
        const unsigned v = code - (code <= 0x9FFC ? 0x8140 : 0xC140);
        const unsigned value = (v >> 8) * 0xC0 + (v & 0xFF);
        // Each character takes 13 bits, highest first; the order matters because the bits go into
        // the segment as they are.
        for (int b = 12; b >= 0; --b)
            bits.push_back(value >> b & 1);
    }
    return bits;
}

// A symbol in a common form for comparison, stored row by row. Size 0 means that no symbol was
// made.
struct Matrix {
    int size = 0;
    std::vector<bool> dark;
    bool at(int x, int y) const { return dark[size_t(y * size + x)]; }
};

Matrix ours(const QrCodeEncoder &e)
{
    Matrix m;
    m.size = e.symbol_size;
    // y must be the outer loop to match the row-by-row index in at(), although the encoder's own
    // array is indexed column first.
    for (int y = 0; y < m.size; ++y)
        for (int x = 0; x < m.size; ++x)
            m.dark.push_back(e.modules[x][y] != 0);
    return m;
}

// Rebuilds the encoder's segmentation instead of letting qrcodegen choose its own, since another
// split would give other modules. The encoder must therefore still hold the result for this same
// text.
Matrix from_qrcodegen(const QrCodeEncoder &e, const QByteArray &text)
{
    using qrcodegen::QrCode;
    using qrcodegen::QrSegment;
    std::vector<QrSegment> segments;
    int at = 0;
    for (int i = 0; i < e.segment_count(); ++i) {
        // Segment lengths count bytes, so they can step through the text directly. The separate
        // part also ends in a zero byte, which makeNumeric and makeAlphanumeric need to find its
        // end.
        const QByteArray part = text.mid(at, e.segment(i).length);
        at += part.size();
        switch (e.segment(i).mode) {
        case QrCodeEncoder::Numeric: segments.push_back(QrSegment::makeNumeric(part.constData())); break;
        case QrCodeEncoder::Alphanumeric: segments.push_back(QrSegment::makeAlphanumeric(part.constData())); break;
        case QrCodeEncoder::EightBit:
            segments.push_back(QrSegment::makeBytes(std::vector<std::uint8_t>(part.begin(), part.end())));
            break;
        // The character count of a kanji segment is half its byte count.
        default: segments.emplace_back(QrSegment::Mode::KANJI, part.size() / 2, kanji_bits(part)); break;
        }
    }
    static const QrCode::Ecc levels[4] = {QrCode::Ecc::LOW, QrCode::Ecc::MEDIUM, QrCode::Ecc::QUARTILE,
                                          QrCode::Ecc::HIGH};
    // Equal minimum and maximum pin the version. The final false stops qrcodegen from raising the
    // error correction level when there is room, which would change the symbol.
    const QrCode code = QrCode::encodeSegments(segments, levels[e.level], e.version, e.version, e.mask, false);
    Matrix m;
    m.size = code.getSize();
    for (int y = 0; y < m.size; ++y)
        for (int x = 0; x < m.size; ++x)
            m.dark.push_back(code.getModule(x, y));
    return m;
}

// Feeds the same segments to libqrencode. Any failure returns an empty matrix, which the
// comparison then reports as a difference in size.
Matrix from_libqrencode(const QrCodeEncoder &e, const QByteArray &text)
{
    static const QRecLevel levels[4] = {QR_ECLEVEL_L, QR_ECLEVEL_M, QR_ECLEVEL_Q, QR_ECLEVEL_H};
    // Indexed by the encoder's mode value, so the order must follow its enumeration.
    static const QRencodeMode modes[4] = {QR_MODE_NUM, QR_MODE_AN, QR_MODE_8, QR_MODE_KANJI};
    Matrix m;
    QRinput *input = QRinput_new2(e.version, levels[e.level]);
    if (!input)
        return m;
    int at = 0;
    for (int i = 0; i < e.segment_count(); ++i) {
        const int length = e.segment(i).length;
        // The length is in bytes for kanji too, unlike the character count qrcodegen takes.
        if (QRinput_append(input, modes[e.segment(i).mode], length,
                           reinterpret_cast<const unsigned char *>(text.constData() + at)) != 0) {
            QRinput_free(input);
            return m;
        }
        at += length;
    }
    if (QRcode *code = QRcode_encodeMask(input, e.mask)) {
        m.size = code->width;
        // Only the lowest bit of each byte is the colour; the others describe the kind of module.
        for (int i = 0; i < m.size * m.size; ++i)
            m.dark.push_back(code->data[i] & 1);
        QRcode_free(code);
    }
    // The input stays the caller's after encoding and is freed whether or not a symbol came out.
    QRinput_free(input);
    return m;
}

QString first_difference(const Matrix &a, const Matrix &b)
{
    // Sizes are compared first, so that the loops never read past the end of the smaller matrix.
    if (a.size != b.size)
        return QStringLiteral("size %1 against %2").arg(a.size).arg(b.size);
    for (int y = 0; y < a.size; ++y)
        for (int x = 0; x < a.size; ++x)
            if (a.at(x, y) != b.at(x, y))
                return QStringLiteral("module (%1, %2) differs").arg(x).arg(y);
    return QString();
}

} // namespace

class QrMatrixTest : public QObject
{
    Q_OBJECT

private slots:
    void same_matrix_as_other_encoders_data();
    void same_matrix_as_other_encoders();
    void same_smallest_version_as_qrcodegen_data();
    void same_smallest_version_as_qrcodegen();

private:
    // Shared by the rows; each encode replaces the previous result.
    std::unique_ptr<QrCodeEncoder> encoder_ = std::make_unique<QrCodeEncoder>();
};

void QrMatrixTest::same_matrix_as_other_encoders_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("mask");
    // Every version, each with another level, mask and mix of modes; the text
    // fills a good part of the version at L so that every block carries data.
    static const int capacity_l[41] = {0, 17, 32, 53, 78, 106, 134, 154, 192, 230, 271, 321, 367,
                                       425, 458, 520, 586, 644, 718, 792, 858, 929, 1003, 1091,
                                       1171, 1273, 1367, 1465, 1528, 1628, 1732, 1840, 1952, 2068,
                                       2188, 2303, 2431, 2563, 2699, 2809, 2953};
    for (int v = 1; v <= 40; ++v) {
        const int level = v % 4;
        // Higher levels leave less room for data, so the length shrinks with the level: version 1
        // at level 1 gets 17 * 3 / 6 = 8 bytes, version 40 at level 0 gets 1968.
        const int length = capacity_l[v] * (4 - level) / 6;
        // Steps of 3 modulo 8 go through all eight masks in any eight successive versions.
        QTest::addRow("version %d", v) << text_for(v, length > 1 ? length : 2) << level << v << (v * 3) % 8;
    }
    // Includes both ends of the 13-bit range: 0x8140 becomes 0 and 0xEBBF becomes 8191.
    QTest::newRow("kanji only") << QByteArray("\x93\xfa\x96\x7b\x8c\xea\x82\xa0\xeb\xbf\x81\x40") << 1 << 2 << 6;
    // 41 digits leave a last group of two after thirteen groups of three.
    QTest::newRow("numeric only") << QByteArray("01234567890123456789012345678901234567890") << 3 << 4 << 1;
    // 21 characters, an odd number, so the last one has no partner to be paired with.
    QTest::newRow("alphanumeric only") << QByteArray("PEXO 36 $%*+-./: 0123") << 0 << 1 << 7;
}

void QrMatrixTest::same_matrix_as_other_encoders()
{
    QFETCH(QByteArray, text);
    QFETCH(int, level);
    QFETCH(int, version);
    QFETCH(int, mask);
    QrCodeEncoder &e = *encoder_;
    // Extension is off, so a text too long for the row's version fails here instead of moving to a
    // larger one.
    QVERIFY(e.encode(level, version, false, mask, text.constData(), text.size()));
    QCOMPARE(e.version, version);
    QCOMPARE(e.mask, mask);
    const Matrix mine = ours(e);
    const QString vs_qrcodegen = first_difference(mine, from_qrcodegen(e, text));
    QVERIFY2(vs_qrcodegen.isEmpty(), qPrintable(QStringLiteral("qrcodegen: ") + vs_qrcodegen));
    const QString vs_libqrencode = first_difference(mine, from_libqrencode(e, text));
    QVERIFY2(vs_libqrencode.isEmpty(), qPrintable(QStringLiteral("libqrencode: ") + vs_libqrencode));
}

void QrMatrixTest::same_smallest_version_as_qrcodegen_data()
{
    QTest::addColumn<QByteArray>("text");
    // One mode each, so that both encoders write the same single segment.
    const char *const kinds[3] = {"0123456789", "PEXO 36:", "pexo tracker"};
    // The lengths run from one character to 2900, which as bytes fits at level L only.
    for (int kind = 0; kind < 3; ++kind)
        for (int length : {1, 17, 100, 400, 1000, 2000, 2900}) {
            QByteArray s;
            while (s.size() < length)
                s += kinds[kind];
            QTest::addRow("%s %d", kinds[kind], length) << s.left(length);
        }
}

// Capacities of every level over the range of versions.
void QrMatrixTest::same_smallest_version_as_qrcodegen()
{
    using qrcodegen::QrCode;
    using qrcodegen::QrSegment;
    QFETCH(QByteArray, text);
    static const QrCode::Ecc levels[4] = {QrCode::Ecc::LOW, QrCode::Ecc::MEDIUM, QrCode::Ecc::QUARTILE,
                                          QrCode::Ecc::HIGH};
    QrCodeEncoder &e = *encoder_;
    for (int level = 0; level < 4; ++level) {
        // The mask has no influence on the version, so both sides fix it at 0.
        const bool fits = e.encode(level, 0, true, 0, text.constData(), text.size());
        int theirs = 0;
        // qrcodegen throws when even version 40 is too small. The 0 then left in theirs matches
        // the 0 used for a failed encode, so both sides must also agree on what does not fit.
        try {
            theirs = QrCode::encodeSegments(QrSegment::makeSegments(text.constData()), levels[level], 1, 40, 0, false)
                         .getVersion();
        } catch (const qrcodegen::data_too_long &) {
        }
        QCOMPARE(fits ? e.version : 0, theirs);
    }
}

QTEST_GUILESS_MAIN(QrMatrixTest)
#include "tst_qr_matrix.moc"
