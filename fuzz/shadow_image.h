// What the settings image and the state store must hold after records were
// applied, worked out from the catalogue alone: byte by byte, the last record
// that wrote a byte decides it (writable parameters answer to any sub-id, so
// records may share their bytes); bytes no record wrote stay zero.
#pragma once

#include "fuzz_check.h"

#include "device_data.h"
#include "param_dictionary.h"
#include "settings_blob.h"
#include "settings_catalogue.h"

#include <vector>

namespace fuzz {

class ShadowImage
{
public:
    ShadowImage() : image_(size_t(settings_image_size()), -1), store_(size_t(state_store_size()), -1) {}

    void write(const TSettingSpan &span, const QByteArray &bytes)
    {
        std::vector<int> &a = area(span.area);
        FUZZ_CHECK(span.offset >= 0 && size_t(span.offset) + size_t(bytes.size()) <= a.size());
        for (int i = 0; i < bytes.size(); ++i)
            a[size_t(span.offset + i)] = quint8(bytes.at(i));
    }

    // Applies the records the way the catalogue says they fit; counts them.
    void apply(const DeviceData &data, const QByteArray &records)
    {
        for_each_setting_record(records, &truncated, [&](quint16 id, quint16 sub, const QByteArray &bytes) {
            ++walked;
            const TSettingSpan span = data.find_setting(id, sub);
            if (!span.found() || span.size != bytes.size())
                return;
            ++fitting;
            spans.push_back(span);
            write(span, bytes);
        });
    }

    // Every record that fitted reads back as the shadow says.
    void check_written(const DeviceData &data) const
    {
        for (const TSettingSpan &span : spans)
            check_span(data, span);
    }

    // Every record the device type serialises holds what the shadow says.
    void check_all(const DeviceData &data) const
    {
        for (int index = 0; index < kMaxSettingIndexes; ++index) {
            const TSettingAt at = data.setting_at(quint16(index));
            if (at.kind == SettingAtKind::End)
                break;
            if (at.kind == SettingAtKind::Record)
                check_span(data, at.span);
        }
    }

    int walked = 0;
    int fitting = 0;
    bool truncated = false;
    std::vector<TSettingSpan> spans;

private:
    std::vector<int> &area(SpanArea a) { return a == SpanArea::Store ? store_ : image_; }
    const std::vector<int> &area(SpanArea a) const { return a == SpanArea::Store ? store_ : image_; }

    void check_span(const DeviceData &data, const TSettingSpan &span) const
    {
        const QByteArray back = data.read_setting(span);
        FUZZ_CHECK(back.size() == span.size);
        const std::vector<int> &a = area(span.area);
        for (int i = 0; i < back.size(); ++i) {
            const int want = a[size_t(span.offset + i)];
            FUZZ_CHECK(quint8(back.at(i)) == (want < 0 ? 0 : want));
        }
    }

    std::vector<int> image_;
    std::vector<int> store_;
};

}  // namespace fuzz
