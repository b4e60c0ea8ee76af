// Packet framing: the frame checks on the front of a stream, and the splitter
// fed the stream in pieces whose sizes come from the stream itself. The
// splitter must neither lose nor invent a byte, whatever the pieces.
#include "fuzz_check.h"

#include "packet.h"

#include <QList>

namespace {

quint32 bitwise_crc32(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return 0;
    quint32 c = 0xFFFFFFFFu;
    for (char ch : bytes) {
        c ^= quint8(ch);
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
    }
    return ~c;
}

quint32 le32(const QByteArray &b, int at)
{
    quint32 v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | quint8(b.at(at + i));
    return v;
}

void check_front(const QByteArray &bytes)
{
    const FrameCheck check = check_frame(bytes);
    const int announced = announced_packet_size(bytes);
    FUZZ_CHECK(check.total == announced);
    if (bytes.size() < kPacketHeaderSize) {
        FUZZ_CHECK(check.status == FrameStatus::Short && announced == 0);
        FUZZ_CHECK(packet_type(bytes) == 0 && packet_payload(bytes).isEmpty());
        return;
    }
    const int length = quint8(bytes.at(0)) | quint8(bytes.at(1)) << 8;
    FUZZ_CHECK(announced == length + kPacketOverhead);
    FUZZ_CHECK(packet_type(bytes) == quint8(bytes.at(2)));
    FUZZ_CHECK(packet_payload(bytes) == bytes.mid(kPacketHeaderSize, length));
    if (bytes.size() < announced) {
        FUZZ_CHECK(check.status == FrameStatus::Partial);
        return;
    }
    const QByteArray frame = bytes.left(announced);
    const bool crc_right = le32(frame, announced - kPacketCrcSize) == bitwise_crc32(frame.left(announced - kPacketCrcSize));
    FUZZ_CHECK(check.status == (crc_right ? FrameStatus::Complete : FrameStatus::BadCrc));
    if (crc_right)
        FUZZ_CHECK(build_packet(packet_type(frame), packet_payload(frame)) == frame);
}

struct Outcome {
    QList<QByteArray> packets;  // whole packets and dropped runs, in order
    QList<bool> dropped;
    QByteArray pending;
};

// Drains the splitter; every piece it hands out is checked on its own.
void drain(PacketSplitter &splitter, Outcome &out)
{
    for (;;) {
        QByteArray piece;
        const PacketSplitter::Result r = splitter.next(&piece);
        if (r == PacketSplitter::Result::NeedMore) {
            const FrameStatus s = check_frame(splitter.pending()).status;
            FUZZ_CHECK(s == FrameStatus::Short || s == FrameStatus::Partial);
            return;
        }
        const FrameCheck check = check_frame(piece);
        FUZZ_CHECK(check.total == piece.size());
        if (r == PacketSplitter::Result::Packet) {
            FUZZ_CHECK(check.status == FrameStatus::Complete);
            FUZZ_CHECK(build_packet(packet_type(piece), packet_payload(piece)) == piece);
        } else {
            FUZZ_CHECK(check.status == FrameStatus::BadCrc);
        }
        out.packets << piece;
        out.dropped << (r == PacketSplitter::Result::Dropped);
    }
}

void check_accounts_for(const QByteArray &stream, const Outcome &out)
{
    QByteArray all;
    for (const QByteArray &p : out.packets)
        all += p;
    all += out.pending;
    FUZZ_CHECK(all == stream);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const fuzz::Input input(data, size);
    const QByteArray stream = input.bytes();
    check_front(stream);

    // All at once.
    Outcome whole;
    {
        PacketSplitter splitter;
        splitter.append(stream);
        drain(splitter, whole);
        whole.pending = splitter.pending();
        check_accounts_for(stream, whole);
    }

    // In pieces of 1 to 64 bytes, each size taken from the byte the piece starts with.
    Outcome pieces;
    {
        PacketSplitter splitter;
        int at = 0;
        while (at < stream.size()) {
            const int n = qMin<qsizetype>(1 + quint8(stream.at(at)) % 64, stream.size() - at);
            splitter.append(stream.mid(at, n));
            at += n;
            drain(splitter, pieces);
        }
        pieces.pending = splitter.pending();
        check_accounts_for(stream, pieces);
    }
    FUZZ_CHECK(pieces.packets == whole.packets && pieces.dropped == whole.dropped);
    FUZZ_CHECK(pieces.pending == whole.pending);
    return 0;
}
