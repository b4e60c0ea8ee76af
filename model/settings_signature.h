// The signature of settings blobs and CAN co-processor images: a CBC-MAC with the
// TEA block cipher under the build's 128-bit key.
#pragma once

#include <QByteArray>
#include <QtGlobal>

// 8 bytes: V0 then V1, each little-endian. Signs the whole input, whatever its
// length (a CAN co-processor image may exceed 64 KiB).
QByteArray settings_signature(const QByteArray &data);
QByteArray settings_signature(const QByteArray &data, const quint32 key[4]);
