// The update service response reader: well-formed, broken and hostile
// responses, delivered in pieces as a socket would, into exactly-sized buffers
// so that AddressSanitizer sees any write or read past them.
#include "can_loader.h"
#include "http_response_reader.h"

#include <QIODevice>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QTest>

#include <memory>

namespace {

// A socket-like device: each waitForReadyRead() makes the next piece readable;
// when no piece is left the wait fails, as a silent peer's would.
class Piecewise_device : public QIODevice
{
public:
    // Opening here lets the reader use the device at once. The mode has no Unbuffered flag, so
    // QIODevice may pull bytes into a buffer of its own ahead of what the caller asked for.
    explicit Piecewise_device(const QList<QByteArray> &pieces) : pieces_(pieces) { open(ReadOnly); }
    bool isSequential() const override { return true; }
    // The base class count covers bytes QIODevice has already taken through readData() but not yet
    // handed out. Without it they would seem to vanish between two reads.
    qint64 bytesAvailable() const override { return current_.size() - at_ + QIODevice::bytesAvailable(); }
    bool waitForReadyRead(int) override
    {
        // The next piece is loaded only once the current one is used up, as loading overwrites
        // current_ and would drop its unread rest.
        if (at_ < current_.size())
            return true;
        if (pieces_.isEmpty())
            return false;
        current_ = pieces_.takeFirst();
        at_ = 0;
        return true;
    }

protected:
    // A read never runs on into the next piece. At the end of a piece it returns 0, which for a
    // sequential device means no data now, and the caller has to wait again.
    qint64 readData(char *data, qint64 max) override
    {
        const qint64 n = qMin<qint64>(max, current_.size() - at_);
        if (n > 0)
            memcpy(data, current_.constData() + at_, size_t(n));
        at_ += int(n);
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QList<QByteArray> pieces_;
    QByteArray current_;
    int at_ = 0;
};

// Each piece is 1 to 8 or 1 to 300 bytes long, with even odds, so cuts fall both inside short
// tokens such as CRLF and far apart. Empty input gives an empty list, that is, a device whose
// first wait fails.
QList<QByteArray> split_randomly(const QByteArray &bytes, QRandomGenerator &rng)
{
    QList<QByteArray> pieces;
    for (int at = 0; at < bytes.size();) {
        const int n = 1 + int(rng.bounded(rng.bounded(2) ? 8 : 300));
        // mid() clips the last piece: with 10 bytes, at 8 and n 5 it yields 2 bytes, and at
        // becomes 13, which ends the loop.
        pieces << bytes.mid(at, n);
        at += n;
    }
    return pieces;
}

// These 58 bytes end with the blank line, so a test appends the chunked body directly. Rows that
// size their buffer from kHeader.size() depend on nothing following that line.
const QByteArray kHeader = "HTTP/1.1 200 OK\r\nServer: x\r\nTransfer-Encoding: chunked\r\n\r\n";

// Selects the body call in read(): Small expects a single data chunk of at most 511 bytes, Image
// joins several chunks up to a limit.
enum Body { Small, Image };

struct Outcome {
    bool header = false;
    bool body = false;
    QByteArray data;
};

// Runs one response through a new device and reader. A refused header leaves body false and data
// empty, since the body is not tried after it.
Outcome read(const QList<QByteArray> &pieces, int buffer_size, Body kind,
             quint64 limit = Can_loader::kMaxImageSize)
{
    // The heap block has exactly the size the reader is told, so the first byte past it is already
    // out of bounds for AddressSanitizer. Rounding the size up would hide small overruns.
    std::unique_ptr<char[]> buffer(new char[size_t(buffer_size)]);
    Piecewise_device device(pieces);
    Http_response_reader reader(&device, buffer.get(), size_t(buffer_size), 0);
    Outcome o;
    o.header = reader.read_header();
    if (!o.header)
        return o;
    if (kind == Small) {
        o.body = reader.read_small_body(&o.data);
    } else {
        quint64 received = 0;
        o.body = reader.read_body(&o.data, &received, limit);
        // The separate byte count has to agree with the data stored. A mismatch is turned into a
        // failed body, so any row that expects success also checks the count.
        if (received != quint64(o.data.size()))
            o.body = false;
    }
    return o;
}

} // namespace

class TestHttpResponseReader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Thousands of hostile responses would flood the output otherwise.
        QLoggingCategory::setFilterRules(QStringLiteral("pexo.canupdate.debug=false"));
    }

    // The data column counts only in rows whose body is expected to succeed; in the others it is
    // just a filler.
    void responses_data()
    {
        QTest::addColumn<QByteArray>("response");
        QTest::addColumn<int>("buffer");
        // The enum travels as an int, which QTest can store without a metatype declaration for
        // Body; responses() casts it back.
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("header");
        QTest::addColumn<bool>("body");
        QTest::addColumn<QByteArray>("data");
        const int big = Can_loader::kBufferSize;
        auto row = [](const char *name, const QByteArray &r, int buffer, Body kind, bool header, bool body,
                      const QByteArray &data) {
            QTest::newRow(name) << r << buffer << int(kind) << header << body << data;
        };
        row("one chunk", kHeader + "5\r\nhello\r\n0\r\n\r\n", big, Small, true, true, "hello");
        row("no data chunk", kHeader + "0\r\n\r\n", big, Small, true, true, "");
        row("lower-case transfer-encoding",
            "HTTP/1.1 200 OK\r\ntransfer-encoding: chunked\r\n\r\n2\r\nok\r\n0\r\n\r\n", big, Small, true, true, "ok");
        row("chunk extension", kHeader + "5;name=value\r\nhello\r\n0\r\n\r\n", big, Small, true, true, "hello");
        row("upper-case size", kHeader + "A\r\n0123456789\r\n0\r\n\r\n", big, Small, true, true, "0123456789");
        // The length 15 is given explicitly because the literal contains a NUL, at which the plain
        // constructor would stop. The chunk carries all 5 bytes, yet the small body is expected to
        // end at "ab".
        row("NUL ends the text", kHeader + QByteArray("5\r\nab\0cd\r\n0\r\n\r\n", 15), big, Small, true, true, "ab");
        // 1ff hex is 511, the longest small body accepted; the next row's 200 hex is 512 and is
        // refused.
        row("511 bytes", kHeader + "1ff\r\n" + QByteArray(511, 'a') + "\r\n0\r\n\r\n", big, Small, true, true,
            QByteArray(511, 'a'));
        row("512 bytes", kHeader + "200\r\n" + QByteArray(512, 'a') + "\r\n0\r\n\r\n", big, Small, true, false, "");
        // The two bytes would fit easily; the row is refused because a small body must come in one
        // data chunk.
        row("two small chunks", kHeader + "1\r\na\r\n1\r\nb\r\n0\r\n\r\n", big, Small, true, false, "");
        row("image in chunks", kHeader + "3\r\nabc\r\n2\r\nde\r\n1\r\nf\r\n0\r\n\r\n", big, Image, true, true,
            "abcdef");
        row("not found", "HTTP/1.1 404 Not Found\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", big, Small,
            false, false, "");
        row("HTTP/1.0", "HTTP/1.0 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", big, Small, false,
            false, "");
        row("content length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", big, Small, false, false, "");
        // The header is still expected to pass, so the search for the status must neither stop at
        // a NUL nor insist on the first byte.
        row("NUL before the status", QByteArray("\0", 1) + kHeader + "0\r\n\r\n", big, Small, true, true, "");
        row("header stops", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n", big, Small, false, false, "");
        row("silence", "", big, Small, false, false, "");
        // left(17) keeps the status line with its CRLF. No blank line follows, so the reader has
        // to give up when the buffer is full.
        row("endless header", kHeader.left(17) + QByteArray(big + 10, 'h'), big, Small, false, false, "");
        // A buffer of 58 bytes for a 58-byte header is refused, and the next row's 59 is enough:
        // the reader needs one byte of room beyond the header.
        row("header fills a small buffer", kHeader, kHeader.size(), Small, false, false, "");
        row("header just fits", kHeader + "0\r\n\r\n", kHeader.size() + 1, Small, true, true, "");
        row("size without digits", kHeader + "zz\r\n\r\n0\r\n\r\n", big, Small, true, false, "");
        row("negative size", kHeader + "-1\r\n\r\n", big, Small, true, false, "");
        // The size is 2^68 + 5, which wraps to 5 in 64 bits and would then match "hello" exactly.
        // Only an overflow check can refuse it.
        row("size overflows 64 bits", kHeader + "100000000000000005\r\nhello\r\n0\r\n\r\n", big, Image, true, false,
            "");
        row("huge size", kHeader + "FFFFFFFFFFFFFFFFFFFFFFFF\r\n", big, Image, true, false, "");
        // This row and the next sit on either side of the largest chunk: FFFFE hex (1048574) is
        // refused and FFFFD (1048573) accepted. Both are tied to kBufferSize and must be worked
        // out again if it changes.
        row("size one over the buffer", kHeader + "FFFFE\r\n" + QByteArray(0xFFFFE + 2, 'x') + "0\r\n\r\n", big,
            Image, true, false, "");
        row("size filling the buffer", kHeader + "FFFFD\r\n" + QByteArray(0xFFFFD, 'x') + "\r\n0\r\n\r\n", big,
            Image, true, true, QByteArray(0xFFFFD, 'x'));
        row("endless size line", kHeader + QByteArray(big + 10, '1'), big, Image, true, false, "");
        // 10 is hex, so 16 bytes are announced and 3 arrive.
        row("stops mid-chunk", kHeader + "10\r\nabc", big, Image, true, false, "");
        row("stops before CRLF", kHeader + "3\r\nabc", big, Image, true, false, "");
        // A complete chunk is not enough: without the closing zero chunk the image may be cut
        // short, so it is refused.
        row("stops before the zero chunk", kHeader + "3\r\nabc\r\n", big, Image, true, false, "");
        // A chunk's data must end where its size says: anything else is a misframed body.
        row("chunk not closed by CRLF", kHeader + "3\r\nabcXY0\r\n\r\n", big, Image, true, false, "");
        row("trailer after the zero chunk", kHeader + "3\r\nabc\r\n0\r\nX-A: b\r\n\r\n", big, Image, true, false,
            "");
    }

    void responses()
    {
        QFETCH(QByteArray, response);
        QFETCH(int, buffer);
        QFETCH(int, kind);
        QFETCH(bool, header);
        QFETCH(bool, body);
        QFETCH(QByteArray, data);
        // The fixed seed gives a row the same cuts in every run, so a failure can be repeated.
        QRandomGenerator rng(7);
        // Whole, one byte at a time, and in random pieces: the outcome must not change.
        const QList<QList<QByteArray>> deliveries{
            {response}, response.size() < 4096 ? [&] {
                // Only responses under 4096 bytes are cut into single bytes; for the megabyte rows
                // that would mean a million pieces, so they are delivered whole a second time.
                QList<QByteArray> bytes;
                for (char c : response)
                    bytes << QByteArray(1, c);
                return bytes;
            }() : QList<QByteArray>{response},
            split_randomly(response, rng)};
        // For the empty response the first delivery holds one empty piece, so a wait succeeds with
        // nothing to read, while the other two hold no piece and the wait fails at once.
        for (const QList<QByteArray> &pieces : deliveries) {
            const Outcome o = read(pieces, buffer, Body(kind));
            QCOMPARE(o.header, header);
            QCOMPARE(o.body, body);
            if (body)
                QCOMPARE(o.data, data);
        }
    }

    // Lines are hexadecimal and limits decimal: 64 is 100, 65 is 101 and 1f is 31.
    void chunk_size_line_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("limit");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("size");
        QTest::newRow("zero") << QByteArray("0") << 100 << true << 0;
        QTest::newRow("at the limit") << QByteArray("64") << 100 << true << 100;
        QTest::newRow("over the limit") << QByteArray("65") << 100 << false << 0;
        // The line has more than 16 digits but a small value, so overflow must be judged by value
        // and not by the number of digits.
        QTest::newRow("leading zeros") << QByteArray("0000000000000000000000064") << 100 << true << 100;
        QTest::newRow("extension") << QByteArray("1f;x=\"y\"") << 100 << true << 31;
        QTest::newRow("no digits") << QByteArray(";x") << 100 << false << 0;
        QTest::newRow("empty") << QByteArray() << 100 << false << 0;
        // The digit 15 alone exceeds the limit 1. A check that computes limit minus digit in
        // size_t would wrap to a huge number and let it through.
        QTest::newRow("tiny limit") << QByteArray("f") << 1 << false << 0;
    }

    void chunk_size_line()
    {
        QFETCH(QByteArray, line);
        QFETCH(int, limit);
        QFETCH(bool, ok);
        QFETCH(int, size);
        // No row expects 12345, so a call that reports success without storing a size is caught.
        std::size_t got = 12345;
        QCOMPARE(parse_chunk_size(line.constData(), size_t(line.size()), size_t(limit), &got), ok);
        if (ok)
            QCOMPARE(got, size_t(size));
    }

    // An image longer than any the tracker can take is refused as it arrives.
    void image_size_limit_data()
    {
        QTest::addColumn<quint64>("limit");
        QTest::addColumn<bool>("accepted");
        // The chunks hold 1024 and 16 bytes, 1040 together. A limit of 1039 is passed only by the
        // second chunk, 1000 already by the first.
        QTest::newRow("body of exactly the limit") << quint64(1040) << true;
        QTest::newRow("one byte over the limit") << quint64(1039) << false;
        QTest::newRow("first chunk alone over the limit") << quint64(1000) << false;
    }

    void image_size_limit()
    {
        QFETCH(quint64, limit);
        QFETCH(bool, accepted);
        const QByteArray response =
            kHeader + "400\r\n" + QByteArray(1024, 'i') + "\r\n10\r\n" + QByteArray(16, 'j') + "\r\n0\r\n\r\n";
        // The buffer of 2048 bytes takes the larger chunk whole, so a refusal here comes from the
        // limit and not from lack of room.
        const Outcome o = read({response}, 2048, Image, limit);
        QVERIFY(o.header);
        QCOMPARE(o.body, accepted);
        if (accepted)
            QCOMPARE(o.data.size(), 1040);
        // This holds for refused images too: what was stored before the refusal must not exceed
        // the limit.
        QVERIFY(quint64(o.data.size()) <= limit);
    }

    // Random and mutated responses: the reader must end every one without
    // touching memory outside its buffer, and what it accepts must be sane.
    void hostile_responses()
    {
        QRandomGenerator rng(20261215);
        // The sizes must match their data, 28 hex for 40 characters and 18 hex for 24, because the
        // last loop requires every seed to be accepted unchanged.
        const QList<QByteArray> seeds{
            kHeader + "28\r\n0123456789abcdef0123456789abcdef01234567\r\n0\r\n\r\n",
            kHeader + "7\r\nabc;123\r\n0\r\n\r\n",
            kHeader + "18\r\n3;1;5;;\n3;1;6;;\nwhatever\r\n0\r\n\r\n",
            kHeader + "400\r\n" + QByteArray(1024, 'i') + "\r\n10\r\n" + QByteArray(16, 'j') + "\r\n0\r\n\r\n",
        };
        const char *const hostile[] = {"\r\n", "\r\n\r\n", "FFFFFFFF", "0\r\n", ";", "\0", "200 OK\r\n",
                                       "Transfer-Encoding: chunked\r\n", "7fffffffffffffff\r\n", "-"};
        // The sizes 8 and 64 lie on either side of the 59 bytes an unchanged header needs, so both
        // header and body handling run short of room.
        const int buffers[] = {8, 64, 100, 600, 2048};
        for (int n = 0; n < 4000; ++n) {
            QByteArray r;
            if (n % 8 == 0) {
                r.resize(int(rng.bounded(400)));
                for (char &c : r)
                    c = char(rng.bounded(256));
            } else {
                r = seeds[int(rng.bounded(seeds.size()))];
                const int edits = 1 + int(rng.bounded(6));
                // Removing or truncating can empty the response, and then no valid index is left
                // for a further edit.
                for (int e = 0; e < edits && !r.isEmpty(); ++e) {
                    const int at = int(rng.bounded(r.size()));
                    switch (rng.bounded(5)) {
                    case 0: r[at] = char(rng.bounded(256)); break;
                    case 1: r.remove(at, int(rng.bounded(20))); break;
                    case 2: r.truncate(at); break;
                    case 3: {
                        const char *h = hostile[rng.bounded(int(sizeof hostile / sizeof *hostile))];
                        // strlen() gives 0 for the "\0" entry; the minimum of 1 makes it insert
                        // one NUL byte instead of nothing.
                        r.insert(at, QByteArray(h, qMax(1, int(strlen(h)))));
                        break;
                    }
                    default: r.insert(at, r.mid(at, int(rng.bounded(64)))); break;
                    }
                }
            }
            const int buffer = buffers[rng.bounded(int(sizeof buffers / sizeof *buffers))];
            const Body kind = rng.bounded(2) ? Small : Image;
            const Outcome o = read(split_randomly(r, rng), buffer, kind);
            if (o.body) {
                // Chunk data is part of the response, so accepted data longer than the response
                // could only come from somewhere else in memory.
                QVERIFY(o.data.size() <= r.size());
                if (kind == Small)
                    QVERIFY(o.data.size() <= 511);
            }
        }
        // The seeds themselves must still be read, or the mutations test nothing.
        for (const QByteArray &seed : seeds)
            QVERIFY(read({seed}, 2048, Image).body);
    }
};

QTEST_GUILESS_MAIN(TestHttpResponseReader)
#include "test_http_response_reader.moc"
