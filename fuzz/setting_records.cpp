// Setting records as a tracker sends them (the "BASE" file), applied to the
// settings image the way a settings download applies them, then brought into
// the pages' ranges as on arrival. The first byte picks the device type; the
// rest are the records.
#include "fuzz_check.h"
#include "shadow_image.h"

#include "device_caps.h"
#include "device_data.h"
#include "settings_blob.h"
#include "settings_document.h"
#include "settings_normalise.h"

namespace {

void prepare(DeviceData &data, quint8 selector)
{
    const quint8 type = kDeviceTypes[selector % (sizeof kDeviceTypes / sizeof kDeviceTypes[0])];
    FUZZ_CHECK(data.apply_device_type(type));
    data.set_device_type(type);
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
    fuzz::ShadowImage expected;
    expected.apply(image, records);
    const TApplyReport report = image.apply_setting_records(records);
    FUZZ_CHECK(report.applied == expected.fitting);
    FUZZ_CHECK(report.applied + report.rejected == expected.walked);
    FUZZ_CHECK(report.log.size() == report.rejected);
    FUZZ_CHECK(report.truncated == expected.truncated);

    // An applied record reads back as written (unless a later one wrote over
    // it), and nothing else of the image changed.
    expected.check_written(image);
    expected.check_all(image);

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

    // What arrives is brought into the pages' ranges: the same records, each
    // change one field's bytes as they were and are, and nothing left to bring.
    const SettingRecords arrived = image_records(image);
    const TNormalised n = normalise_settings(arrived, image.caps());
    FUZZ_CHECK(n.records.keys() == arrived.keys());
    SettingRecords rebuilt = arrived;
    for (const TSettingAdjustment &a : n.adjustments) {
        FUZZ_CHECK(a.before != a.after && a.before.size() == a.width && a.after.size() == a.width);
        FUZZ_CHECK(arrived.value({a.id, a.sub}).mid(a.offset, a.width) == a.before);
        rebuilt[{a.id, a.sub}].replace(a.offset, a.width, a.after);
    }
    FUZZ_CHECK(rebuilt == n.records);
    FUZZ_CHECK(normalise_settings(n.records, image.caps()).adjustments.isEmpty());
    return 0;
}
