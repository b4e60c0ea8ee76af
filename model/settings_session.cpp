#include "settings_session.h"

#include "device_data.h"
#include "settings_blob.h"
#include "settings_type_match.h"

TNormalised SettingsSession::normalise()
{
    return normalise(image_records(data_));
}

TNormalised SettingsSession::normalise(const SettingRecords &records)
{
    TNormalised n = normalise_settings(records, data_.caps());
    // Each record changed written once, however many of its fields changed.
    SettingKey last(0, 0);
    for (const TSettingAdjustment &a : qAsConst(n.adjustments)) {
        const SettingKey key(a.id, a.sub);
        if (key != last)
            data_.set_setting(a.id, a.sub, n.records.value(key));
        last = key;
    }
    return n;
}

TNormalised SettingsSession::arrive(const SettingRecords *baseline)
{
    const SettingRecords arrived = image_records(data_);
    TNormalised n = normalise(arrived);
    document_.arrive(baseline ? *baseline : arrived, n.adjustments);
    // Unsaved work is the user's: what arrival adjusted counts as kept.
    keep(n.records);
    return n;
}

void SettingsSession::take_as_is()
{
    const SettingRecords now = normalise().records;
    document_.take_as_is(now);
    keep(now);
}

void SettingsSession::keep(const SettingRecords &records)
{
    kept_ = records;
    has_kept_ = true;
}

void SettingsSession::keep_image()
{
    keep(image_records(data_));
}

bool SettingsSession::has_unsaved_changes() const
{
    if (!has_kept_)
        return false;
    // The records in use follow the device's capabilities, which may change
    // without any edit: only records known both then and now are compared.
    const SettingRecords now = image_records(data_);
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        const auto was = kept_.constFind(it.key());
        if (was != kept_.cend() && *was != it.value())
            return true;
    }
    return false;
}

int SettingsSession::held_adjustments() const
{
    return document_.held_adjustments(image_records(data_));
}

void SettingsSession::begin_upload()
{
    backup_.clear();
    device_copy_.clear();
}

void SettingsSession::send_image()
{
    sent_ = data_.build_settings_blob().mid(kSettingsHeaderSize);
    // Values adjusted on arrival go to the device too: the result says how many.
    sent_adjusted_ = held_adjustments();
}

QList<TSettingDifference> SettingsSession::upload_differences(bool english) const
{
    return compare_setting_records(sent_, device_copy_, english);
}

TNormalised SettingsSession::take_device_copy()
{
    data_.apply_setting_records(device_copy_);
    const SettingRecords sent = setting_records(sent_);
    return arrive(&sent);
}

void SettingsSession::restore_sent()
{
    data_.apply_setting_records(sent_);
}

void SettingsSession::start_empty(quint8 device_type)
{
    document_.forget();
    data_.apply_device_type(device_type);
    data_.clear_settings_image();
    for (const TRecordShape &r : catalogue_shapes(data_.caps()))
        data_.set_setting(r.id, r.sub, QByteArray(r.size, '\0'));
    normalise();
}
