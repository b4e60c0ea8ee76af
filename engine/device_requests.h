// The device side of the protocol as the engine speaks it: request packets and
// the reply fields it checks. Pure functions over byte arrays.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

enum ECommand : quint8 {
    CMD_RESTART = 1,
    CMD_WRITE = 2,
    CMD_READ = 3,
    CMD_FACTORY_RESET = 5,
    CMD_CLEAR_BLACK_BOX = 6,
    CMD_TAKE_PHOTO = 8,
    CMD_BLINKER_FLASH = 9,
    CMD_CLOSE_DOORS = 10,
    CMD_OPEN_DOORS = 11,
    CMD_OPEN_DRIVER_DOOR = 12,
};

enum EGetFile_res : quint8 {
    GET_FILE_BUSY = 1,
    GET_FILE_OUT_OF_DATA = 2,
    GET_FILE_MEMORY_ERROR = 3,
};

// Ids the device operations write or read (parameters and settings share one numbering).
enum : quint16 {
    kSettingKeyLearning = 3369,     // one byte: the key-learning mode on or off
    kSettingKeys = 3254,            // the authorised keys, sub-id 0 .. key_count - 1
    kSettingSensorLearning = 3368,  // one byte: the temperature-sensor-learning mode
    kSettingSensors = 3356,         // the external temperature sensors, sub-id 0 .. temp_sensor_count - 1
    kParamOdometer = 113,
    kParamTripCounter = 115,
    kParamMotohours = 1258,
    kParamTrafficSentBase = 2007,     // + server 1..4
    kParamTrafficReceivedBase = 2011, // + server 1..4
    kParamOutputBase = 1060,          // + digital output 1..4
    kParamExtOutputBase = 1340,       // + extension unit output 1..15
};

// State groups the engine reads on its own.
enum : int { kGroupIdentity = 0, kGroupCanInfo = 8, kGroupDeviceType = 9 };

constexpr int kUploadChunkSize = 485;
constexpr int kDownloadPieceSize = 488;
constexpr int kFileNameSize = 10;
// The chunk number and count are 16-bit and the count includes an empty last
// chunk for sizes that are a multiple of 485: 65,534 full chunks at most.
constexpr int kMaxUploadChunks = 65534;
// The chunk count (whole chunks + 1) must fit its 16 bits: 65,534 whole chunks
// and a last one of up to 484 bytes.
constexpr qint64 kMaxUploadSize = qint64(kMaxUploadChunks + 1) * kUploadChunkSize - 1;
// A file the device announces for download is held in memory whole.
constexpr quint32 kMaxDownloadSize = 64u * 1024 * 1024;
// A setting's value size travels in one byte, inside an argument list whose
// length is one byte too (id, sub-id and size take five).
constexpr int kMaxSettingValueSize = 255 - 5;
// The PIN text (four characters) in UTF-8.
constexpr int kMaxPinBytes = 16;

QByteArray request_packet(quint32 transaction, quint8 command, const QByteArray &args);
QByteArray read_request(quint32 transaction, quint16 id, quint16 sub);
QByteArray write_request(quint32 transaction, quint16 id, quint16 sub, const QByteArray &value);
QByteArray pin_packet(const QString &pin);
QByteArray file_chunk_packet(const QByteArray &name, const QByteArray &chunk, quint16 number, quint16 count);
QByteArray get_file_packet(const QByteArray &name, quint32 position, quint16 size);

// Whether `size` bytes can be uploaded at all: the chunk count must fit.
bool upload_fits(qint64 size);
// The number of chunks an upload of `size` bytes announces: one more than the
// whole chunks, so a size that is a multiple of 485 counts an empty last chunk
// that is never sent. Only for sizes that upload_fits().
quint16 upload_chunk_count(qint64 size);

// The header and payload of a reply, without its CRC, when the whole packet its
// length field announces is there; empty otherwise. Fields are read from this,
// so that the CRC or stray bytes after the packet are never taken for a value.
QByteArray reply_body(const QByteArray &reply);
// Whether the length field accounts for exactly the bytes that arrived.
bool reply_length_agrees(const QByteArray &reply);

// Reply fields; a reply too short for a field gives the fallback.
quint8 reply_type(const QByteArray &reply);                // 0 when shorter than 3 bytes
quint32 reply_u32(const QByteArray &reply, int offset, quint32 fallback = 0);
quint16 reply_u16(const QByteArray &reply, int offset, quint16 fallback = 0);
int reply_u8(const QByteArray &reply, int offset);         // -1 when shorter
