// The decoding behind "pexo-tool psf dump" and "psf diff": a settings file's
// records, their names, their fields as text, and the dump's lines. Apart from
// the tool's main so that the fuzz target runs the same code on any bytes.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QPair>
#include <QString>
#include <QVector>

class DeviceData;

struct TPsfRecord {
    quint16 id;
    quint16 sub;
    QByteArray data;
};

struct TPsfFile {
    QByteArray blob;
    QVector<TPsfRecord> records;
    bool truncated = false;
};

// The records of a settings file's bytes; false (and no records) when the bytes
// are too short for the header or lack "SETTINGS".
bool parse_psf(const QByteArray &bytes, TPsfFile *file);

// "id/sub", with the parameter's name for records of parameters.
QString psf_record_name(const TPsfRecord &r);
// Why a record does not fit the device type of `data`, or empty when it does.
QString psf_misfit(const DeviceData &data, const TPsfRecord &r);
// (field name, value) for each field; one "bytes" pair of hex for a record that
// has no layout or not its layout's size.
QVector<QPair<QString, QString>> psf_fields(const TPsfRecord &r);
// The record's fields for JSON: "fields" (name to a value of the field's JSON
// type) and "raw" (name to the bytes in hex of each value whose text does not
// give them back on device type `device_type`); one "bytes" field of hex for a
// record without its layout.
QJsonObject psf_record_json(const TPsfRecord &r, int device_type);
// The dump's text for a device type: the signature verdict, then every record
// field by field, each line ended by '\n'.
QString psf_dump_text(const TPsfFile &file, int device_type);
