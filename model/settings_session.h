// The settings being worked on, without any widget: the image of the device
// data, what it arrived as (the document, with its adjustments) and what was
// last kept (read, sent or saved), so that the window only wires them to its
// pages and questions.
#pragma once

#include "settings_document.h"
#include "settings_normalise.h"

class DeviceData;

class SettingsSession
{
public:
    explicit SettingsSession(DeviceData &data) : data_(data) {}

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

    // Unsaved work: the image against what was last kept.
    void keep(const SettingRecords &records);
    void keep_image();
    bool has_kept() const { return has_kept_; }
    bool has_unsaved_changes() const;

    const SettingsDocument &document() const { return document_; }
    // The adjustments the image still holds.
    int held_adjustments() const;

private:
    DeviceData &data_;
    SettingsDocument document_;
    SettingRecords kept_;
    bool has_kept_ = false;
};
