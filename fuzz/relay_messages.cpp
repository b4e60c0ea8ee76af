// The relay's control messages as the link decodes them: the device list, the
// connect request and its result, and the texts of a device record. The input
// is one packet as it came off the splitter (its CRC is not looked at here).
#include "fuzz_check.h"

#include "packet.h"
#include "relay_messages.h"

#include <cstring>

namespace {

bool same_list(const QList<TDeviceToConfigInfo> &a, const QList<TDeviceToConfigInfo> &b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
        if (!same_device(a.at(i), b.at(i)))
            return false;
    return true;
}

// A text written into its field and read back is the text or a beginning of
// it: a character that does not fit whole is dropped, never half shown.
void check_field_round_trip(const QString &text, int field, bool identifier)
{
    const QByteArray utf8 = text.toUtf8();
    const TDeviceToConfigInfo info = identifier ? make_device_info(utf8, QByteArray())
                                                : make_device_info(QByteArray(), utf8);
    const QString back = identifier ? device_identifier(info) : device_description(info);
    FUZZ_CHECK(text.startsWith(back));
    FUZZ_CHECK(back.toUtf8().size() <= field);
    if (utf8.size() <= field)
        FUZZ_CHECK(back == text);
}

void check_record(const TDeviceToConfigInfo &info)
{
    const QString id = device_identifier(info);
    const QString description = device_description(info);
    FUZZ_CHECK(id.size() <= int(sizeof info.identifier));
    FUZZ_CHECK(description.size() <= int(sizeof info.description));
    FUZZ_CHECK(!id.contains(QChar(0)) && !description.contains(QChar(0)));
    check_field_round_trip(id, int(sizeof info.identifier), true);
    check_field_round_trip(description, int(sizeof info.description), false);
    FUZZ_CHECK(device_info_bytes(info) == QByteArray(reinterpret_cast<const char *>(&info), kDeviceInfoSize));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const fuzz::Input input(data, size);
    const QByteArray packet = input.bytes();
    const QByteArray payload = packet_payload(packet);

    // The device list: never more records than announced or than the payload holds.
    const int count = dev_list_count(packet);
    FUZZ_CHECK(count >= 0 && count <= 0xFFFF);
    FUZZ_CHECK(payload.size() >= 2 || count == 0);
    const QList<TDeviceToConfigInfo> devices = decode_dev_list(packet);
    const int held = payload.size() < 2 ? 0 : (payload.size() - 2) / kDeviceInfoSize;
    FUZZ_CHECK(devices.size() == qMin(count, held));
    for (int i = 0; i < devices.size(); ++i) {
        FUZZ_CHECK(device_info_bytes(devices.at(i)) == payload.mid(2 + i * kDeviceInfoSize, kDeviceInfoSize));
        check_record(devices.at(i));
    }
    const QByteArray list_again = encode_dev_list(devices);
    FUZZ_CHECK(check_frame(list_again).status == FrameStatus::Complete);
    FUZZ_CHECK(packet_type(list_again) == MSG_DEV_LIST);
    FUZZ_CHECK(dev_list_count(list_again) == devices.size());
    FUZZ_CHECK(same_list(decode_dev_list(list_again), devices));

    // The connect request (and the relay's echo of the record).
    TDeviceToConfigInfo device;
    std::memset(&device, 0xA5, sizeof device);
    const bool has_device = decode_connect_to_dev(packet, &device);
    FUZZ_CHECK(has_device == (payload.size() >= kDeviceInfoSize));
    if (has_device) {
        FUZZ_CHECK(device_info_bytes(device) == payload.left(kDeviceInfoSize));
        check_record(device);
        TDeviceToConfigInfo again;
        FUZZ_CHECK(decode_connect_to_dev(encode_connect_to_dev(device), &again) && same_device(again, device));
    }

    // The connect result.
    const int result = decode_connect_result(packet);
    if (payload.isEmpty()) {
        FUZZ_CHECK(result == -1);
    } else {
        FUZZ_CHECK(result == quint8(payload.at(0)));
        FUZZ_CHECK(decode_connect_result(encode_connect_result(quint8(result))) == result);
    }
    return 0;
}
