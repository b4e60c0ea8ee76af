/*
 * Turns device records and relay control messages into whole packets and back. The encoders
 * assemble a payload and hand it to build_packet with the message's type; the decoders take a
 * whole packet, get the payload through packet_payload and check its length before reading,
 * without testing the message type. Records travel as raw struct bytes, so the memory layout of
 * TDeviceToConfigInfo is the wire format. No state is kept between calls.
 */
#include "relay_messages.h"

#include "packet.h"

#include <cstring>

namespace {

// The length of `text` without a last character whose bytes run past its end.
int without_cut_character(const char *text, int length)
{
    // Steps back over at most three continuation bytes (10xxxxxx), the most a UTF-8 character can
    // have, to find the lead byte at start - 1.
    int start = length;
    while (start > 0 && length - start < 3 && (uchar(text[start - 1]) & 0xC0) == 0x80)
        --start;
    if (start == 0)
        return length;
    const uchar lead = uchar(text[start - 1]);
    if (lead < 0xC2 || lead > 0xF4)
        return length;  // no lead byte: left for the decoder to mark
    const int needed = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    // With E2 82 ending a 16-byte field, start is 15 and needed is 3, but only 2 bytes are there,
    // so 14 is returned.
    return length - start + 1 < needed ? start - 1 : length;
}

// The relay sends UTF-8. A text that fills its field may have lost the end of
// its last character to the field's size: that character is dropped.
QString field_text(const char *field, int size)
{
    // A zero inside the field means the text ended there whole, so only a full field needs the cut
    // check.
    const void *zero = std::memchr(field, 0, size_t(size));
    const int length = zero ? int(static_cast<const char *>(zero) - field) : without_cut_character(field, size);
    return QString::fromUtf8(field, length);
}

void copy_field(char *field, int size, const QByteArray &text)
{
    // The zeroed rest ends a short text and makes equal texts give equal bytes, which same_device
    // depends on.
    std::memset(field, 0, size_t(size));
    std::memcpy(field, text.constData(), size_t(qMin<qsizetype>(size, text.size())));
}

} // namespace

QString device_identifier(const TDeviceToConfigInfo &info)
{
    return field_text(info.identifier, int(sizeof info.identifier));
}

QString device_description(const TDeviceToConfigInfo &info)
{
    return field_text(info.description, int(sizeof info.description));
}

TDeviceToConfigInfo make_device_info(const QByteArray &identifier, const QByteArray &description,
                                     quint8 tag)
{
    TDeviceToConfigInfo info{};
    copy_field(info.identifier, int(sizeof info.identifier), identifier);
    copy_field(info.description, int(sizeof info.description), description);
    info.tag = tag;
    return info;
}

QByteArray device_info_bytes(const TDeviceToConfigInfo &info)
{
    return QByteArray(reinterpret_cast<const char *>(&info), kDeviceInfoSize);
}

bool same_device(const TDeviceToConfigInfo &a, const TDeviceToConfigInfo &b)
{
    // The packed struct has no padding, so each compared byte is a field's; bytes after a text's
    // zero count too.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

QByteArray encode_dev_list_request()
{
    return build_packet(MSG_DEV_LIST_REQUEST, QByteArray());
}

QByteArray encode_dev_list(const QList<TDeviceToConfigInfo> &devices)
{
    QByteArray payload;
    const int count = devices.size();
    // Low byte first: 300 devices give 2C 01.
    payload.append(char(count & 0xFF));
    payload.append(char((count >> 8) & 0xFF));
    for (const TDeviceToConfigInfo &d : devices)
        payload.append(device_info_bytes(d));
    return build_packet(MSG_DEV_LIST, payload);
}

QByteArray encode_connect_to_dev(const TDeviceToConfigInfo &device)
{
    return build_packet(MSG_CONNECT_TO_DEV, device_info_bytes(device));
}

QByteArray encode_connect_result(quint8 result)
{
    return build_packet(MSG_CONNECT_TO_DEV_RES, QByteArray(1, char(result)));
}

QByteArray encode_ping(const QByteArray &payload)
{
    return build_packet(MSG_PING, payload);
}

QByteArray encode_ping_reply()
{
    QByteArray payload(21, '\0');
    payload[16] = char(0xFE);
    return build_packet(MSG_PING_REPLY, payload);
}

QByteArray encode_close()
{
    return build_packet(MSG_CLOSE, QByteArray());
}

int dev_list_count(const QByteArray &packet)
{
    const QByteArray payload = packet_payload(packet);
    if (payload.size() < 2)
        return 0;
    return quint8(payload.at(0)) | quint8(payload.at(1)) << 8;
}

QList<TDeviceToConfigInfo> decode_dev_list(const QByteArray &packet)
{
    QList<TDeviceToConfigInfo> devices;
    const QByteArray payload = packet_payload(packet);
    const int announced = dev_list_count(packet);
    const int held = payload.size() < 2 ? 0 : (payload.size() - 2) / kDeviceInfoSize;
    // A 126-byte payload announcing 3 records holds (126 - 2) / 57 = 2, so 2 are read.
    const int count = qMin(announced, held);
    for (int i = 0; i < count; ++i) {
        TDeviceToConfigInfo info;
        std::memcpy(&info, payload.constData() + 2 + i * kDeviceInfoSize, sizeof info);
        devices.append(info);
    }
    return devices;
}

bool decode_connect_to_dev(const QByteArray &packet, TDeviceToConfigInfo *device)
{
    const QByteArray payload = packet_payload(packet);
    if (payload.size() < kDeviceInfoSize)
        return false;
    std::memcpy(device, payload.constData(), sizeof *device);
    return true;
}

int decode_connect_result(const QByteArray &packet)
{
    const QByteArray payload = packet_payload(packet);
    // The quint8 cast keeps a result of 255 from turning into -1, which means no payload.
    return payload.isEmpty() ? -1 : quint8(payload.at(0));
}
