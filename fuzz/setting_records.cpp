// Setting records as a tracker sends them (the "BASE" file), applied to the
// settings image the way a settings download applies them. The first byte
// picks the device type; the rest are the records.
#include "fuzz_check.h"

#include "device_caps.h"
#include "device_data.h"
#include "settings_blob.h"
#include "settings_catalogue.h"

#include <map>
#include <utility>

namespace {

using Shadow = std::map<std::pair<int, int>, char>;  // (area, offset) -> byte

struct Walk {
    int records = 0;
    int applicable = 0;
    bool truncated = false;
    Shadow written;
};

// What the image must hold afterwards, worked out from the catalogue alone.
Walk expected_from(const QByteArray &records, const DeviceData &data)
{
    Walk w;
    for_each_setting_record(records, &w.truncated, [&](quint16 id, quint16 sub, const QByteArray &bytes) {
        ++w.records;
        const TSettingSpan span = data.find_setting(id, sub);
        if (!span.found() || span.size != bytes.size())
            return;
        ++w.applicable;
        for (int i = 0; i < bytes.size(); ++i)
            w.written[{int(span.area), span.offset + i}] = bytes.at(i);
    });
    return w;
}

// Every byte of every record of the device type is what the records wrote
// last, or still zero.
void check_image(const DeviceData &data, const Shadow &written)
{
    for (int index = 0; index < kMaxSettingIndexes; ++index) {
        const TSettingAt at = data.setting_at(quint16(index));
        if (at.kind == SettingAtKind::End)
            break;
        if (at.kind == SettingAtKind::Skip)
            continue;
        const QByteArray bytes = data.read_setting(at.span);
        FUZZ_CHECK(bytes.size() == at.span.size);
        for (int i = 0; i < bytes.size(); ++i) {
            const auto it = written.find({int(at.span.area), at.span.offset + i});
            FUZZ_CHECK(bytes.at(i) == (it == written.end() ? '\0' : it->second));
        }
    }
}

int prepare(DeviceData &data, quint8 selector)
{
    const int type = kDeviceTypes[selector % (sizeof kDeviceTypes / sizeof kDeviceTypes[0])];
    FUZZ_CHECK(data.apply_device_type(type));
    data.set_device_type(quint8(type));
    return type;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const fuzz::Input input(data + 1, size - 1);
    const QByteArray records = input.bytes();

    DeviceData image;
    prepare(image, data[0]);
    const Walk expected = expected_from(records, image);
    const TApplyReport report = image.apply_setting_records(records);
    FUZZ_CHECK(report.applied == expected.applicable);
    FUZZ_CHECK(report.applied + report.rejected == expected.records);
    FUZZ_CHECK(report.log.size() == report.rejected);
    FUZZ_CHECK(report.truncated == expected.truncated);

    // An applied record reads back as written, unless a later one wrote over it.
    for_each_setting_record(records, nullptr, [&](quint16 id, quint16 sub, const QByteArray &bytes) {
        const TSettingSpan span = image.find_setting(id, sub);
        if (!span.found() || span.size != bytes.size())
            return;
        const QByteArray back = image.setting(id, sub);
        FUZZ_CHECK(back.size() == bytes.size());
        for (int i = 0; i < back.size(); ++i)
            FUZZ_CHECK(back.at(i) == expected.written.at({int(span.area), span.offset + i}));
    });
    check_image(image, expected.written);

    // The blob built from the image verifies, and applied to a fresh image of
    // the same device type builds again byte for byte.
    const QByteArray blob = image.build_settings_blob();
    QString reason;
    FUZZ_CHECK(verify_settings_blob(blob, &reason));
    DeviceData fresh;
    prepare(fresh, data[0]);
    const TApplyReport again = fresh.apply_setting_records(blob.mid(kSettingsHeaderSize));
    FUZZ_CHECK(again.rejected == 0 && !again.truncated);
    FUZZ_CHECK(fresh.build_settings_blob() == blob);
    return 0;
}
