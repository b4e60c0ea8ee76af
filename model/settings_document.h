// The settings being edited, against what they were when they arrived from the
// device or a file. Arrival brings some values into what the pages can show (a
// number outside its field's range, ...): those changes are adjustments, kept
// apart so that the user sees them as changes, never as the tracker's own values.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QVector>

class DeviceData;
struct TSettingDifference;

using SettingKey = QPair<quint16, quint16>;  // id, sub-id
using SettingRecords = QMap<SettingKey, QByteArray>;

// Every record the image sends for the device type, as one snapshot.
SettingRecords image_records(const DeviceData &data);
// A run of records (no tag, no header) by key; a record twice counts with its last copy.
SettingRecords setting_records(const QByteArray &records);
// The differences, field by field, of the records both hold, in key order.
QList<TSettingDifference> compare_records(const SettingRecords &before, const SettingRecords &after,
                                          bool english = true);

// A field changed on arrival: its bytes as they arrived and as the pages left them.
struct TSettingAdjustment {
    quint16 id = 0;
    quint16 sub = 0;
    int offset = 0;
    int width = 0;
    QByteArray before;  // the field's bytes as they arrived
    QByteArray after;   // and once shown
};

// Where the image's settings came from, and so which tracker they are meant for.
struct TSettingsSource {
    enum Kind {
        None,     // nothing read or loaded yet (the empty image)
        Tracker,  // read from a tracker
        File,     // loaded from a settings file
        Backup,   // a tracker's backup taken before an upload, loaded again
        Fresh,    // new settings of a device type, from nothing
    };
    Kind kind = None;
    QString imei;            // Tracker, Backup: whose settings they are; empty while not read
    quint8 device_type = 0;  // the type they were read, loaded or made for; 0: unknown
    QDateTime when;          // when they were read or loaded (UTC)
    QString path;            // File, Backup: the file

    // The tracker they are meant for; empty: any tracker of their type.
    QString meant_for() const { return kind == Tracker || kind == Backup ? imei : QString(); }
};

// Whether settings of `source` go to the tracker `imei` (empty: not read yet)
// of `device_type` as they are.
enum class UploadFit {
    Fits,      // their own tracker, or a file or new settings of its type
    Ask,       // another tracker's, or of another type that has every record
               // this one uses: the user is asked, naming both
    AskLater,  // a tracker's settings, and the target's IMEI is not read yet
    Refused,   // of a type that lacks records this one uses: they would go as zeros
};
UploadFit upload_fit(const TSettingsSource &source, const QString &imei, quint8 device_type);

class SettingsDocument
{
public:
    // The records as they arrived, the baseline that changes count from, and
    // what the normalisation changed in them before anything showed them.
    void arrive(const SettingRecords &records, const QVector<TSettingAdjustment> &adjustments);
    // The records are the device's own as they stand (just sent to it, or new
    // settings with nothing to be faithful to): the baseline, no adjustments.
    void take_as_is(const SettingRecords &records);
    // No baseline (the device type changed, the settings were closed); where
    // the image came from stays.
    void forget();

    // Where the image came from: set as settings arrive, and once an upload
    // has made them the tracker's own.
    void set_source(const TSettingsSource &source) { source_ = source; }
    const TSettingsSource &source() const { return source_; }

    bool has_baseline() const { return has_baseline_; }
    const SettingRecords &baseline() const { return baseline_; }
    const QVector<TSettingAdjustment> &adjustments() const { return adjustments_; }
    // The adjustment of the field at offset/width of id/sub that `now` still
    // holds (not changed again since), or null.
    const TSettingAdjustment *held_adjustment(quint16 id, quint16 sub, int offset, int width,
                                              const SettingRecords &now) const;
    // How many adjustments `now` still holds.
    int held_adjustments(const SettingRecords &now) const;

private:
    SettingRecords baseline_;
    bool has_baseline_ = false;
    QVector<TSettingAdjustment> adjustments_;
    TSettingsSource source_;
};
