/*
 * Pulls a chunked HTTP response off a device through one fixed buffer, waiting whenever no bytes
 * are there. read_header() has to succeed first, since it stops right where the first chunk's size
 * line begins. After it, read_small_body() and read_body() both go through read_chunks(), which
 * calls read_chunk() repeatedly and hands the data to their callbacks. Each chunk overwrites the
 * one before, so a callback must copy what it keeps. After a failure the device may stand in the
 * middle of a chunk, so reading cannot go on from there.
 */
#include "http_response_reader.h"

#include "canupdate_log.h"

#include <QIODevice>

#include <algorithm>
#include <cstring>

namespace {

bool contains(const char *haystack, std::size_t length, const char *needle)
{
    const std::size_t n = std::strlen(needle);
    return std::search(haystack, haystack + length, needle, needle + n) != haystack + length;
}

bool ends_with_crlf(const char *text, std::size_t length)
{
    return length >= 2 && text[length - 2] == '\r' && text[length - 1] == '\n';
}

int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

// Skips leading blanks, then takes hexadecimal digits up to the first other character: "1A;ext=x"
// gives 1 * 16 + 10 = 26. *size is written only on success.
bool parse_chunk_size(const char *line, std::size_t length, std::size_t limit, std::size_t *size)
{
    std::size_t i = 0;
    while (i < length && (line[i] == ' ' || line[i] == '\t'))
        ++i;
    std::size_t value = 0;
    bool digits = false;
    for (; i < length; ++i) {
        const int v = hex_value(line[i]);
        if (v < 0)
            break;
        digits = true;
        // Checked before shifting, so that no size wraps around to a small one.
        if (static_cast<std::size_t>(v) > limit || value > (limit - static_cast<std::size_t>(v)) / 16)
            return false;
        // Cannot pass limit after the test above: with limit 100 and value 6, digit 4 passes (96 /
        // 16 = 6) and gives 100, while digit 5 is refused (95 / 16 = 5).
        value = value * 16 + static_cast<std::size_t>(v);
    }
    if (!digits)
        return false;
    *size = value;
    return true;
}

Http_response_reader::Http_response_reader(QIODevice *device, char *buffer, std::size_t size,
                                           int read_timeout_ms)
    : device_(device), buffer_(buffer), size_(size), read_timeout_ms_(read_timeout_ms)
{
    // Four bytes hold the shortest size line, "0" with its CRLF and a terminator, and keep size_ -
    // 3 in read_chunk() from wrapping around.
    Q_ASSERT(size_ >= 4);
}

bool Http_response_reader::read_byte(char *c)
{
    for (;;) {
        if (device_->getChar(c))
            return true;
        // The timeout starts anew with each wait; it does not limit the response as a whole.
        if (!device_->waitForReadyRead(read_timeout_ms_))
            return false;
    }
}

bool Http_response_reader::read_exactly(char *to, std::size_t count)
{
    std::size_t got = 0;
    while (got < count) {
        const qint64 n = device_->read(to + got, static_cast<qint64>(count - got));
        if (n < 0)
            return false;
        // Zero bytes means nothing has arrived yet: wait, add nothing to the count and read again.
        if (n == 0 && !device_->waitForReadyRead(read_timeout_ms_))
            return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

bool Http_response_reader::read_header()
{
    std::size_t length = 0;
    buffer_[0] = '\0';
    bool complete = false;
    // One byte at a time, so that nothing of the body is taken with the header.
    while (length + 1 < size_) {
        char c;
        if (!read_byte(&c))
            break;
        buffer_[length++] = c;
        buffer_[length] = '\0';
        if (length >= 4 && std::memcmp(buffer_ + length - 4, "\r\n\r\n", 4) == 0) {
            complete = true;
            break;
        }
    }
    // Reached without the blank line when a read fails or when the header has filled all but the
    // terminator's byte.
    if (!complete) {
        qCDebug(lcCanUpdate, "recv http header err");
        return false;
    }
    if (!contains(buffer_, length, "HTTP/1.1 200 OK\r\n")) {
        qCDebug(lcCanUpdate, "not find HTTP/1.1 200 OK");
        qCDebug(lcCanUpdate, "recv http header err");
        return false;
    }
    if (!contains(buffer_, length, "Transfer-Encoding: chunked\r\n")
        && !contains(buffer_, length, "transfer-encoding: chunked\r\n")) {
        qCDebug(lcCanUpdate, "we not support not chunked transfer-encoding");
        qCDebug(lcCanUpdate, "recv http header err");
        return false;
    }
    return true;
}

Http_response_reader::Chunk Http_response_reader::read_chunk(const char **data, std::size_t *length)
{
    std::size_t line = 0;
    buffer_[0] = '\0';
    for (;;) {
        if (line + 1 >= size_)
            return Chunk::Error;
        char c;
        if (!read_byte(&c))
            return Chunk::Error;
        buffer_[line++] = c;
        buffer_[line] = '\0';
        if (ends_with_crlf(buffer_, line))
            break;
    }
    std::size_t size = 0;
    // The data, its CRLF and a terminator must fit.
    if (!parse_chunk_size(buffer_, line - 2, size_ - 3, &size))
        return Chunk::Error;
    // Overwrites the size line, now parsed, so the data starts at the front of the buffer. With
    // 1024 bytes the largest chunk is 1021, which takes 1023 with its CRLF.
    if (!read_exactly(buffer_, size + 2))
        return Chunk::Error;
    // The data ends where its size says; anything else is a misframed body (or
    // a trailer, which the service never sends).
    if (!ends_with_crlf(buffer_, size + 2))
        return Chunk::Error;
    // Replaces the CR of the closing CRLF, so this has to come after the check above.
    buffer_[size] = '\0';
    if (size == 0)
        return Chunk::End;
    qCDebug(lcCanUpdate, "got chunk: %u bytes", static_cast<unsigned>(size));
    *data = buffer_;
    *length = size;
    return Chunk::Data;
}

bool Http_response_reader::read_chunks(const std::function<bool(const char *, std::size_t)> &on_data)
{
    for (;;) {
        const char *data = nullptr;
        std::size_t length = 0;
        switch (read_chunk(&data, &length)) {
        case Chunk::Error:
            return false;
        case Chunk::End:
            return true;
        case Chunk::Data:
            // A refusal looks the same to the caller as a read error, and the rest of the body
            // stays unread.
            if (!on_data(data, length))
                return false;
            break;
        }
    }
}

bool Http_response_reader::read_small_body(QByteArray *text, std::size_t max_length)
{
    text->clear();
    bool have_data = false;
    return read_chunks([&](const char *data, std::size_t length) {
        // A second data chunk is refused even if both together would fit. A body of the zero chunk
        // alone succeeds and leaves the text empty.
        if (have_data || length > max_length)
            return false;
        have_data = true;
        *text = QByteArray(data, static_cast<int>(std::find(data, data + length, '\0') - data));
        return true;
    });
}

bool Http_response_reader::read_body(QByteArray *out, quint64 *received, quint64 limit,
                                     const std::function<void(quint64)> &on_chunk)
{
    *received = 0;
    return read_chunks([&](const char *data, std::size_t length) {
        // *received never exceeds limit, so the subtraction cannot wrap. With limit 1000 and 900
        // received, a chunk of 101 bytes is refused before any of it is appended.
        if (length > limit - *received)
            return false;
        // *out is not cleared first: earlier contents stay in front, and after a failure the
        // chunks already accepted remain.
        out->append(data, static_cast<int>(length));
        *received += length;
        if (on_chunk)
            on_chunk(*received);
        return true;
    });
}
