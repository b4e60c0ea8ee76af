#include "settings_type_match.h"

#include "settings_blob.h"
#include "settings_catalogue.h"

#include <algorithm>
#include <tuple>

namespace {

bool shape_less(const TRecordShape &a, const TRecordShape &b)
{
    return std::tie(a.id, a.sub, a.size) < std::tie(b.id, b.sub, b.size);
}

// Sorted, so that two runs in different orders compare equal.
QVector<TRecordShape> sorted(QVector<TRecordShape> shapes)
{
    std::sort(shapes.begin(), shapes.end(), shape_less);
    return shapes;
}

} // namespace

QVector<TRecordShape> catalogue_shapes(const TDeviceCaps &caps)
{
    QVector<TRecordShape> shapes;
    each_used_setting(caps, [&](const TSettingAt &at) { shapes.append({at.id, at.sub, at.span.size}); });
    return shapes;
}

QVector<TTypeFit> matching_device_types(const QByteArray &records)
{
    QVector<TRecordShape> file;
    bool truncated = false;
    // No catalogue has more than kMaxSettingIndexes records: a longer run fits none.
    bool too_many = false;
    for_each_setting_record(records, &truncated, [&](quint16 id, quint16 sub, const QByteArray &data) {
        if (file.size() >= kMaxSettingIndexes) {
            too_many = true;
            return;
        }
        // Record sizes are 16-bit on the wire: this never narrows.
        file.append({id, sub, quint16(data.size())});
    });
    QVector<TTypeFit> fits;
    if (truncated || too_many || file.isEmpty())
        return fits;
    file = sorted(file);
    if (std::adjacent_find(file.cbegin(), file.cend()) != file.cend())
        return fits;  // a record twice: no file of ours
    for (const quint8 code : kDeviceTypes) {
        TDeviceCaps caps;
        if (!apply_device_type(caps, code))
            continue;
        const QVector<TRecordShape> catalogue = sorted(catalogue_shapes(caps));
        if (std::includes(catalogue.cbegin(), catalogue.cend(), file.cbegin(), file.cend(), shape_less))
            fits.append({code, int(catalogue.size() - file.size())});  // both at most a few hundred
    }
    std::stable_sort(fits.begin(), fits.end(),
                     [](const TTypeFit &a, const TTypeFit &b) { return a.missing < b.missing; });
    return fits;
}
