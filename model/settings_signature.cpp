/*
 * Chains 8-byte blocks into a tag: each block is XORed into the state v0/v1, which is then
 * enciphered, so every block affects all later steps. The state left after the last block is the
 * tag.
 */
#include "settings_signature.h"

#include "pexo_config.h"

namespace {

void tea_encipher(quint32 &v0, quint32 &v1, const quint32 k[4])
{
    quint32 sum = 0;
    const quint32 delta = 0x9E3779B9u;
    for (int i = 0; i < 32; ++i) {
        sum += delta;
        v0 += ((v1 << 4) + k[0]) ^ (v1 + sum) ^ ((v1 >> 5) + k[1]);
        // Uses the v0 just updated above; swapping the two steps would change every signature.
        v1 += ((v0 << 4) + k[2]) ^ (v0 + sum) ^ ((v0 >> 5) + k[3]);
    }
}

quint32 read_be(const uchar *p)
{
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
}

} // namespace

QByteArray settings_signature(const QByteArray &data, const quint32 key[4])
{
    quint32 v0 = 0, v1 = 0;
    const auto *p = reinterpret_cast<const uchar *>(data.constData());
    const qsizetype n = data.size();
    for (qsizetype at = 0; at < n; at += 8) {
        // Zeroed for each block, so a short last one is padded: 20 bytes make three blocks, the
        // last with four zeros.
        uchar block[8] = {};
        const qsizetype take = qMin<qsizetype>(8, n - at);
        for (qsizetype i = 0; i < take; ++i)
            block[i] = p[at + i];
        v0 ^= read_be(block);
        v1 ^= read_be(block + 4);
        tea_encipher(v0, v1, key);
    }
    QByteArray tag(8, '\0');
    for (int i = 0; i < 4; ++i) {
        tag[i] = char(v0 >> (8 * i));
        tag[4 + i] = char(v1 >> (8 * i));
    }
    return tag;
}

QByteArray settings_signature(const QByteArray &data)
{
    return settings_signature(data, pexo_config::settings_key);
}
