// The settings blob: an 8-byte signature, "SETTINGS", 8 zero bytes, then setting
// records (uint16 id, uint16 sub-id, uint16 size, data), all little-endian. The
// upload sends it and settings files hold it, byte for byte.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <functional>

constexpr int kSettingsTagSize = 8;
constexpr int kSettingsHeaderSize = 24;
constexpr int kSettingRecordHeaderSize = 6;
extern const char kSettingsMagic[8];  // "SETTINGS", not NUL-terminated

void append_setting_record(QByteArray &out, quint16 id, quint16 sub, const char *data, int size);
// Tag + header + records.
QByteArray sign_settings_records(const QByteArray &records);

// Walks records back to back. A record whose data would run past the end stops
// the walk and sets *truncated; it is never handed out in part.
void for_each_setting_record(const QByteArray &records, bool *truncated,
                             const std::function<void(quint16 id, quint16 sub, const QByteArray &data)> &fn);

// Checks the header and the signature; on failure says why in one line.
bool verify_settings_blob(const QByteArray &blob, QString *reason);
