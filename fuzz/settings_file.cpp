// A settings file (*.psf) as the window loads it: the records that fit the
// device type are written into the image, a file saved from that image loads
// back to the same image, and the signature check takes any bytes. The device
// type comes from the first byte (a real file's signature). The types the
// records are told to fit take every record, and a saved file fits its type.
#include "fuzz_check.h"
#include "shadow_image.h"

#include "device_caps.h"
#include "device_data.h"
#include "settings_blob.h"
#include "settings_file.h"
#include "settings_type_match.h"

#include <QBuffer>

#include <algorithm>

namespace {

TApplyReport load(const QByteArray &bytes, DeviceData &data)
{
    QByteArray copy = bytes;
    QBuffer file(&copy);
    FUZZ_CHECK(file.open(QIODevice::ReadOnly));
    return read_settings_records(file, data);
}

QByteArray save(const QByteArray &blob)
{
    QByteArray bytes;
    QBuffer file(&bytes);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly));
    FUZZ_CHECK(write_settings_blob(file, blob));
    file.close();
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const fuzz::Input input(data, size);
    const QByteArray bytes = input.bytes();

    QString reason;
    const bool verified = verify_settings_blob(bytes, &reason);
    FUZZ_CHECK(verified == reason.isEmpty());

    const quint8 type = kDeviceTypes[(size ? data[0] : 0) % (sizeof kDeviceTypes / sizeof kDeviceTypes[0])];
    DeviceData image;
    FUZZ_CHECK(image.apply_device_type(type));
    image.set_device_type(type);
    fuzz::ShadowImage expected;
    if (bytes.size() > kSettingsHeaderSize)
        expected.apply(image, bytes.mid(kSettingsHeaderSize));
    if (verified)
        FUZZ_CHECK(!expected.truncated);

    const QByteArray records = bytes.mid(kSettingsHeaderSize);
    const QVector<TTypeFit> fits = matching_device_types(records);
    for (int i = 0; i < fits.size(); ++i) {
        FUZZ_CHECK(i == 0 || fits[i - 1].missing <= fits[i].missing);
        DeviceData fitting;
        FUZZ_CHECK(fitting.apply_device_type(fits[i].code));
        const TApplyReport r = load(bytes, fitting);
        FUZZ_CHECK(r.rejected == 0 && !r.truncated && r.applied > 0);
        FUZZ_CHECK(fitting.missing_setting_records(records).size() == fits[i].missing);
    }

    const TApplyReport report = load(bytes, image);
    FUZZ_CHECK(report.applied == expected.fitting);
    FUZZ_CHECK(report.applied + report.rejected == expected.walked);
    FUZZ_CHECK(report.truncated == expected.truncated);
    // What fitted reads back as the file held it, and nothing else changed.
    expected.check_written(image);
    expected.check_all(image);

    // Saved again, it verifies and loads to the same image.
    const QByteArray blob = image.build_settings_blob();
    const QByteArray file = save(blob);
    FUZZ_CHECK(file == blob);
    FUZZ_CHECK(verify_settings_blob(file, &reason));
    const QVector<TTypeFit> saved_fits = matching_device_types(file.mid(kSettingsHeaderSize));
    FUZZ_CHECK(std::any_of(saved_fits.cbegin(), saved_fits.cend(),
                           [&](const TTypeFit &f) { return f.code == type && f.missing == 0; }));
    DeviceData reloaded;
    FUZZ_CHECK(reloaded.apply_device_type(type));
    reloaded.set_device_type(type);
    const TApplyReport again = load(file, reloaded);
    FUZZ_CHECK(again.rejected == 0 && !again.truncated);
    FUZZ_CHECK(reloaded.build_settings_blob() == blob);
    return 0;
}
