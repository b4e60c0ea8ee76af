/*
 * Holds the settings as they arrived, tells which arrival adjustments the current records still
 * carry, and decides whether settings may go to a given tracker. Records are maps from id and
 * sub-id to bytes, so comparisons come out in key order. arrive, take_as_is and forget replace
 * baseline and adjustments together, which keeps the two in step; the source is set separately.
 */
#include "settings_document.h"

#include "device_data.h"
#include "settings_blob.h"
#include "settings_compare.h"
#include "settings_type_match.h"

SettingRecords setting_records(const QByteArray &run)
{
    SettingRecords records;
    bool truncated = false;
    for_each_setting_record(run, &truncated,
                            [&](quint16 id, quint16 sub, const QByteArray &bytes) { records.insert({id, sub}, bytes); });
    return records;
}

namespace {

// Every record the catalogue of `to` uses is one of `from` too, with its size.
bool type_covers(quint8 from, quint8 to)
{
    TDeviceCaps from_caps{}, to_caps{};
    // A type that apply_device_type does not accept covers nothing, so upload_fit answers Refused.
    if (!apply_device_type(from_caps, from) || !apply_device_type(to_caps, to))
        return false;
    const QVector<TRecordShape> had = catalogue_shapes(from_caps);
    for (const TRecordShape &r : catalogue_shapes(to_caps))
        if (!had.contains(r))
            return false;
    return true;
}

} // namespace

UploadFit upload_fit(const TSettingsSource &source, const QString &imei, quint8 device_type)
{
    const QString meant = source.meant_for();
    // Type 0 means unknown on either side and skips this test, leaving the decision to the IMEI.
    // Two known, different types never give Fits, even when the IMEI matches.
    if (source.device_type != 0 && device_type != 0 && source.device_type != device_type) {
        if (!type_covers(source.device_type, device_type))
            return UploadFit::Refused;
        return !meant.isEmpty() && imei.isEmpty() ? UploadFit::AskLater : UploadFit::Ask;
    }
    if (meant.isEmpty())
        return UploadFit::Fits;
    if (imei.isEmpty())
        return UploadFit::AskLater;
    return meant == imei ? UploadFit::Fits : UploadFit::Ask;
}

SettingRecords image_records(const DeviceData &data)
{
    return setting_records(data.build_settings_blob().mid(kSettingsHeaderSize));
}

QList<TSettingDifference> compare_records(const SettingRecords &before, const SettingRecords &after, bool english)
{
    QList<TSettingDifference> diffs;
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        const auto was = before.constFind(it.key());
        // A record held by only one side is passed over without an entry.
        if (was != before.cend() && *was != *it)
            diffs += compare_setting_record(it.key().first, it.key().second, *was, *it, english);
    }
    return diffs;
}

void SettingsDocument::arrive(const SettingRecords &records, const QVector<TSettingAdjustment> &adjustments)
{
    baseline_ = records;
    has_baseline_ = true;
    adjustments_ = adjustments;
}

void SettingsDocument::take_as_is(const SettingRecords &records)
{
    baseline_ = records;
    // Kept as a flag of its own, so an empty set of records still counts as a baseline.
    has_baseline_ = true;
    adjustments_.clear();
}

void SettingsDocument::forget()
{
    baseline_.clear();
    has_baseline_ = false;
    adjustments_.clear();
}

const TSettingAdjustment *SettingsDocument::held_adjustment(quint16 id, quint16 sub, int offset, int width,
                                                            const SettingRecords &now) const
{
    const auto is = now.constFind({id, sub});
    if (is == now.cend())
        return nullptr;
    for (const TSettingAdjustment &a : adjustments_)
        if (a.id == id && a.sub == sub && a.offset == offset && a.width == width)
            return is->mid(offset, width) == a.after ? &a : nullptr;
    return nullptr;
}

int SettingsDocument::held_adjustments(const SettingRecords &now) const
{
    int held = 0;
    for (const TSettingAdjustment &a : adjustments_)
        held += held_adjustment(a.id, a.sub, a.offset, a.width, now) ? 1 : 0;
    return held;
}
