// The process-wide device data: the state store with the device type byte, the
// settings image and the capability block. The engine's worker thread and the
// interface thread share one instance; every copy into or out of it happens
// under one small lock, never held across an exchange.
#pragma once

#include "can_boot_info.h"
#include "device_caps.h"
#include "settings_catalogue.h"

#include <QByteArray>
#include <QStringList>

#include <functional>
#include <mutex>
#include <vector>

// What applying downloaded records or loading a file did.
struct TApplyReport {
    int applied = 0;
    int rejected = 0;      // unknown id/sub-id or wrong size: skipped
    bool truncated = false; // the last record ran past the end of the data
    QStringList log;        // one line per rejected record
};

// The setting that holds the device access PIN.
constexpr quint16 kDevicePinSetting = 3251;

class DeviceData
{
public:
    DeviceData();
    DeviceData(const DeviceData &) = delete;
    DeviceData &operator=(const DeviceData &) = delete;

    // Capabilities.
    TDeviceCaps caps() const;
    bool apply_device_type(int code);

    // State store.
    quint8 device_type() const;
    void set_device_type(quint8 code);
    // Stores a received value when the id is known and the size matches; id 1
    // sets the device type byte, id 12 (a constant of ours) is refused.
    bool store_param_value(quint16 id, const QByteArray &value);
    QByteArray param_value(quint16 id) const;
    void read_slot(int slot, void *dst, int size) const;
    void write_slot(int slot, const void *src, int size);
    // A slot holds a value once one was written into it since the values were
    // last forgotten (a new connection): until then it says nothing.
    bool slot_received(int slot) const;
    void forget_state_values();
    TCan_boot_inf can_boot_info() const;
    void clear_can_boot_info();
    TCan_program_state can_program_state() const;
    void set_can_program_state(const TCan_program_state &state);

    // Settings image.
    TSettingSpan find_setting(quint16 id, quint16 sub) const;
    TSettingAt setting_at(quint16 index) const;
    bool parameter_applicable(quint16 id) const;
    QByteArray read_setting(const TSettingSpan &span) const;
    bool write_setting(const TSettingSpan &span, const QByteArray &bytes);
    // Part of one record: `width` bytes from `offset`; empty / false when the
    // record does not exist or does not hold that many bytes there.
    QByteArray read_setting_part(const TSettingSpan &span, int offset, int width) const;
    bool write_setting_part(const TSettingSpan &span, int offset, const QByteArray &bytes);
    // Convenience for (id, sub-id) addressing; empty / false when not found.
    QByteArray setting(quint16 id, quint16 sub) const;
    bool set_setting(quint16 id, quint16 sub, const QByteArray &bytes);
    void clear_settings_image();
    // The image holds no settings of a device: its access PIN is unset (an
    // image nothing was read or loaded into).
    bool holds_empty_settings() const;

    // The signed blob the upload sends and settings files hold, built from one
    // consistent snapshot of the image.
    QByteArray build_settings_blob() const;
    // Writes a run of records (no tag, no header) into the image.
    TApplyReport apply_setting_records(const QByteArray &records);
    // The records the image holds for the device type (id, sub-id) that a run
    // of records lacks or carries with another size; empty when all are there.
    QList<QPair<quint16, quint16>> missing_setting_records(const QByteArray &records) const;

    // Called after any write that changes the settings image, on the writing
    // thread (the engine's too) and outside the lock: the views learn from the
    // model that something changed, whoever wrote it.
    void set_settings_listener(std::function<void()> listener);

private:
    // Every record the connected type uses, in catalogue order, under the lock.
    void each_used_setting(const std::function<void(const TSettingAt &)> &fn) const;
    std::vector<quint8> &area(SpanArea a);
    const std::vector<quint8> &area(SpanArea a) const;

    void settings_written() const;

    mutable std::mutex mutex_;
    std::function<void()> listener_;
    std::vector<quint8> store_;
    std::vector<quint8> received_;  // by the slot's first byte
    std::vector<quint8> image_;
    quint8 device_type_ = 0;
    TCan_program_state can_program_;
    TDeviceCaps caps_;
};
