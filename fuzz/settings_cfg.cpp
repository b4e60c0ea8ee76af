// "settings.cfg" as the window reads it at start: the relay server's address
// and port from a data stream that anyone may have edited or cut short.
#include "fuzz_check.h"

#include "server_config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const fuzz::Input input(data, size);
    const QByteArray bytes = input.bytes();

    const TServerConfig config = decode_server_config(bytes);
    // Both fields come from the bytes: a 32-bit length and UTF-16 text, then
    // 16 bits of port. Nothing is made up beyond what the file holds.
    const qint64 text_bytes = 2 * qint64(config.address.size());
    FUZZ_CHECK(text_bytes == 0 || 4 + text_bytes <= bytes.size());
    if (config.port != 0)
        FUZZ_CHECK(4 + text_bytes + 2 <= bytes.size());

    // What is written back reads the same.
    const QByteArray again = encode_server_config(config);
    const TServerConfig back = decode_server_config(again);
    FUZZ_CHECK(back.address == config.address && back.port == config.port);
    // A file that read whole is written back byte for byte, less what followed it.
    if (config.port != 0)
        FUZZ_CHECK(bytes.startsWith(again));
    return 0;
}
