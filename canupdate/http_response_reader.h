// Reads the update service's HTTP/1.1 responses: a header, then a chunked body.
// Every byte goes through one caller-owned buffer whose bounds are never passed,
// whatever the server sends.
#pragma once

#include <QByteArray>

#include <cstddef>
#include <functional>

class QIODevice;

class Http_response_reader
{
public:
    enum class Chunk { Data, End, Error };

    // buffer: `size` bytes owned by the caller (at least 4). read_timeout_ms: the
    // longest wait for more bytes whenever none are available.
    Http_response_reader(QIODevice *device, char *buffer, std::size_t size, int read_timeout_ms);

    // Reads up to the blank line and checks for "200 OK" and chunked transfer.
    bool read_header();

    // Reads one chunk: its size line, then the data and its closing CRLF (a chunk
    // not closed by CRLF where its size says is an error). On Data,
    // *data/*length point into the buffer until the next call.
    Chunk read_chunk(const char **data, std::size_t *length);

    // A small body: at most one data chunk of 1 to `max_length` bytes, then the
    // zero chunk. The text ends at its first NUL byte, as the service's texts do.
    bool read_small_body(QByteArray *text, std::size_t max_length = 511);

    // Any number of chunks, each appended to *out; *received counts the data bytes.
    // A body of more than `limit` bytes fails. on_chunk, when given, hears the
    // running count after each chunk.
    bool read_body(QByteArray *out, quint64 *received, quint64 limit,
                   const std::function<void(quint64)> &on_chunk = std::function<void(quint64)>());

private:
    bool read_byte(char *c);
    bool read_exactly(char *to, std::size_t count);
    // Reads chunks up to the zero chunk, handing each data chunk to on_data,
    // which returns false to refuse it.
    bool read_chunks(const std::function<bool(const char *, std::size_t)> &on_data);

    QIODevice *device_;
    char *buffer_;
    std::size_t size_;
    int read_timeout_ms_;
};

// The size of a chunk from its size line ("1a", "1A;ext=x"): false when the line
// has no hexadecimal digit or the size exceeds `limit`.
bool parse_chunk_size(const char *line, std::size_t length, std::size_t limit, std::size_t *size);
