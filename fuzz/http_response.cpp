// The update service's responses as the CAN update reads them: a header, then a
// chunked body, arriving in pieces. Two control bytes come first: the reader's
// buffer size, and whether a small text or a firmware body is read (and its
// limit). The rest is what the service sent; piece sizes come from its bytes.
#include "fuzz_check.h"

#include "http_response_reader.h"

#include <QIODevice>
#include <QList>

#include <cstdlib>
#include <cstring>

namespace {

// Hands out the stream one piece at a time: what has "arrived" can be read, and
// each wait brings the next piece, until there is none.
class Pieces : public QIODevice
{
public:
    explicit Pieces(const QByteArray &stream) : stream_(stream)
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return arrived_ - at_ + QIODevice::bytesAvailable(); }
    bool waitForReadyRead(int) override
    {
        if (arrived_ >= stream_.size())
            return false;
        arrived_ += qMin<qsizetype>(1 + quint8(stream_.at(arrived_)) % 64, stream_.size() - arrived_);
        return true;
    }

protected:
    qint64 readData(char *data, qint64 max) override
    {
        const qint64 n = qMin<qint64>(max, arrived_ - at_);
        std::memcpy(data, stream_.constData() + at_, size_t(n));
        at_ += int(n);
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    const QByteArray stream_;
    int arrived_ = 0;
    int at_ = 0;
};

// How a strict HTTP/1.1 client reads the same bytes with the same buffer.
struct Expected {
    bool header_ok = false;
    bool body_complete = false;  // every chunk well formed, up to the zero chunk
    QList<QByteArray> chunks;
};

int hex(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

Expected expect(const QByteArray &stream, int buffer)
{
    Expected e;
    const int end = stream.indexOf("\r\n\r\n");
    if (end < 0 || end + 4 > buffer - 1)
        return e;
    const QByteArray header = stream.left(end + 4);
    e.header_ok = header.contains("HTTP/1.1 200 OK\r\n")
                  && (header.contains("Transfer-Encoding: chunked\r\n") || header.contains("transfer-encoding: chunked\r\n"));
    if (!e.header_ok)
        return e;
    int at = end + 4;
    for (;;) {
        const int eol = stream.indexOf("\r\n", at);
        if (eol < 0 || eol + 2 - at > buffer - 1)
            return e;
        // Blanks, hexadecimal digits, then anything (an extension).
        int i = at;
        while (i < eol && (stream.at(i) == ' ' || stream.at(i) == '\t'))
            ++i;
        qint64 size = 0;
        bool digits = false;
        for (; i < eol && hex(stream.at(i)) >= 0; ++i) {
            size = size * 16 + hex(stream.at(i));
            digits = true;
            if (size > buffer - 3)
                return e;
        }
        if (!digits)
            return e;
        const int data = eol + 2;
        if (stream.size() - data < size + 2 || stream.mid(data + int(size), 2) != "\r\n")
            return e;
        if (size == 0) {
            e.body_complete = true;
            return e;
        }
        e.chunks << stream.mid(data, int(size));
        at = data + int(size) + 2;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const int buffer_size = 4 + data[0] * 32;
    const bool small = (data[1] & 1) == 0;
    const quint64 limit = quint64(data[1] >> 1) * 256;
    const std::size_t max_text = 511;

    const fuzz::Input input(data + 2, size - 2);
    const QByteArray stream = input.bytes();
    const Expected e = expect(stream, buffer_size);

    char *buffer = static_cast<char *>(std::malloc(size_t(buffer_size)));
    Pieces device(stream);
    Http_response_reader reader(&device, buffer, size_t(buffer_size), 0);
    const bool header = reader.read_header();
    FUZZ_CHECK(header == e.header_ok);
    if (header) {
        QByteArray all;
        for (const QByteArray &c : e.chunks)
            all += c;
        if (small) {
            QByteArray text;
            const bool ok = reader.read_small_body(&text, max_text);
            const bool fits = e.chunks.size() <= 1 && all.size() <= int(max_text);
            FUZZ_CHECK(ok == (e.body_complete && fits));
            if (ok) {
                FUZZ_CHECK(text == all.left(all.indexOf('\0') < 0 ? all.size() : all.indexOf('\0')));
                FUZZ_CHECK(text.size() <= int(max_text));
            }
        } else {
            QByteArray body;
            quint64 received = 0;
            quint64 heard = 0;
            const bool ok = reader.read_body(&body, &received, limit, [&](quint64 n) {
                FUZZ_CHECK(n > heard && n <= limit);
                heard = n;
            });
            FUZZ_CHECK(ok == (e.body_complete && quint64(all.size()) <= limit));
            FUZZ_CHECK(received == quint64(body.size()) && received <= limit);
            if (ok) {
                // The body is exactly what the chunk sizes announced.
                FUZZ_CHECK(body == all && heard == received);
            }
        }
    }
    std::free(buffer);
    return 0;
}
