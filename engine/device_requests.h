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

constexpr int kUploadChunkSize = 485;
constexpr int kDownloadPieceSize = 488;
constexpr int kFileNameSize = 10;

QByteArray request_packet(quint32 transaction, quint8 command, const QByteArray &args);
QByteArray read_request(quint32 transaction, quint16 id, quint16 sub);
QByteArray write_request(quint32 transaction, quint16 id, quint16 sub, const QByteArray &value);
QByteArray pin_packet(const QString &pin);
QByteArray file_chunk_packet(const QByteArray &name, const QByteArray &chunk, quint16 number, quint16 count);
QByteArray get_file_packet(const QByteArray &name, quint32 position, quint16 size);

// The number of chunks an upload of `size` bytes announces: one more than the
// whole chunks, so a size that is a multiple of 485 counts an empty last chunk
// that is never sent.
quint16 upload_chunk_count(qint64 size);

// Reply fields; a reply too short for a field gives the fallback.
quint8 reply_type(const QByteArray &reply);                // 0 when shorter than 3 bytes
quint32 reply_u32(const QByteArray &reply, int offset, quint32 fallback = 0);
quint16 reply_u16(const QByteArray &reply, int offset, quint16 fallback = 0);
int reply_u8(const QByteArray &reply, int offset);         // -1 when shorter
