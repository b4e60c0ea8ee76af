// The settings being worked on, without any widget: the image of the device
// data, what it arrived as (the document, with its adjustments) and what was
// last kept (read, sent or saved), so that the window only wires them to its
// pages and questions.
#pragma once

#include "settings_compare.h"
#include "settings_document.h"
#include "settings_normalise.h"

#include <QString>

class DeviceData;

class SettingsSession
{
public:
    explicit SettingsSession(DeviceData &data) : data_(data) {}

    DeviceData &data() const { return data_; }

    // Settings arrived in the image (download, file, read-back, backup): they
    // are brought into what the pages show, before any page shows them; the
    // changes that took are the adjustments. Changes count from the arrival,
    // or from `baseline` when given (what an upload sent, against what the
    // device holds after it). What arrived counts as kept.
    TNormalised arrive(const SettingRecords *baseline = nullptr);
    // The image as the pages show it is the baseline and is kept (an upload's
    // end, new settings).
    void take_as_is();
    // The image brought into the device type's ranges (the empty image,
    // another device type), writing only what changes.
    TNormalised normalise();
    // No baseline (the device type changed with nothing to lose, the settings
    // were closed).
    void forget() { document_.forget(); }
    // Settings of a device type from nothing: every record the type sends
    // zero, as the image is before any read (the tracker's own defaults are
    // known only to the tracker), so that nothing of a device seen earlier
    // stays; brought into the pages' ranges as after any read. No baseline
    // until they are taken.
    void start_empty(quint8 device_type);

    // Unsaved work: the image against what was last kept.
    void keep(const SettingRecords &records);
    void keep_image();
    bool has_kept() const { return has_kept_; }
    bool has_unsaved_changes() const;

    const SettingsDocument &document() const { return document_; }
    void set_source(const TSettingsSource &source) { document_.set_source(source); }
    // The adjustments the image still holds.
    int held_adjustments() const;

    // The guarded upload: the device's settings read aside (before the upload
    // for its backup, after it to check it), where the backup went, what was
    // sent and how many of its values arrival had adjusted.
    void begin_upload();  // forgets the last upload's copy and backup
    void send_image();    // what is sent is the image as it stands
    void set_device_copy(const QByteArray &records) { device_copy_ = records; }
    void forget_device_copy() { device_copy_.clear(); }
    const QByteArray &device_copy() const { return device_copy_; }
    void set_backup(const QString &path) { backup_ = path; }
    const QString &backup() const { return backup_; }
    const QByteArray &sent() const { return sent_; }
    int sent_adjusted() const { return sent_adjusted_; }
    // Where the device holds the settings otherwise than sent, field by field.
    QList<TSettingDifference> upload_differences(bool english) const;
    // What the device holds after it arrives as any settings do, the changes
    // counting from what was sent (so the fields it holds otherwise are marked).
    TNormalised take_device_copy();
    // The settings sent, in the image again (to send them once more).
    void restore_sent();

private:
    TNormalised normalise(const SettingRecords &records);

    DeviceData &data_;
    SettingsDocument document_;
    SettingRecords kept_;
    bool has_kept_ = false;
    QByteArray device_copy_;
    QString backup_;
    QByteArray sent_;
    int sent_adjusted_ = 0;
};
