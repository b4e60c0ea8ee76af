// A settings file (*.psf) as the window loads it, for every device type: the
// records that fit are written into the image, a file saved from that image
// loads back to the same image, and the signature check takes any bytes.
#include "fuzz_check.h"

#include "device_caps.h"
#include "device_data.h"
#include "settings_blob.h"
#include "settings_file.h"

#include <QBuffer>
#include <QList>

#include <map>
#include <utility>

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

    int records = 0;
    bool truncated = false;
    if (bytes.size() > kSettingsHeaderSize)
        for_each_setting_record(bytes.mid(kSettingsHeaderSize), &truncated,
                                [&](quint16, quint16, const QByteArray &) { ++records; });
    if (verified)
        FUZZ_CHECK(!truncated);

    for (const quint8 type : kDeviceTypes) {
        DeviceData image;
        FUZZ_CHECK(image.apply_device_type(type));
        image.set_device_type(type);
        const TApplyReport report = load(bytes, image);
        FUZZ_CHECK(report.applied + report.rejected == records);
        FUZZ_CHECK(report.truncated == truncated);

        // What fitted reads back as the file held it: byte by byte, the last
        // record that wrote a byte decides it (writable parameters answer to
        // any sub-id, so several records may share their bytes).
        if (bytes.size() > kSettingsHeaderSize) {
            std::map<std::pair<int, int>, char> written;
            QList<TSettingSpan> spans;
            for_each_setting_record(bytes.mid(kSettingsHeaderSize), nullptr,
                                    [&](quint16 id, quint16 sub, const QByteArray &data) {
                const TSettingSpan span = image.find_setting(id, sub);
                if (!span.found() || span.size != data.size())
                    return;
                spans << span;
                for (int i = 0; i < data.size(); ++i)
                    written[{int(span.area), span.offset + i}] = data.at(i);
            });
            for (const TSettingSpan &span : spans) {
                const QByteArray back = image.read_setting(span);
                FUZZ_CHECK(back.size() == span.size);
                for (int i = 0; i < back.size(); ++i)
                    FUZZ_CHECK(back.at(i) == written.at({int(span.area), span.offset + i}));
            }
        }

        // Saved again, it verifies and loads to the same image.
        const QByteArray blob = image.build_settings_blob();
        const QByteArray file = save(blob);
        FUZZ_CHECK(file == blob);
        FUZZ_CHECK(verify_settings_blob(file, &reason));
        DeviceData reloaded;
        FUZZ_CHECK(reloaded.apply_device_type(type));
        reloaded.set_device_type(type);
        const TApplyReport again = load(file, reloaded);
        FUZZ_CHECK(again.rejected == 0 && !again.truncated);
        FUZZ_CHECK(reloaded.build_settings_blob() == blob);
    }
    return 0;
}
