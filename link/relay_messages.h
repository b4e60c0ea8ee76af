// Connection records and the relay control messages (device list, connect,
// ping, close), coded and decoded as pure functions over byte arrays.
#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QtGlobal>

// A device as the relay server lists it: 57 bytes back to back, the same bytes
// in MSG_DEV_LIST and MSG_CONNECT_TO_DEV.
#pragma pack(push, 1)
struct TDeviceToConfigInfo {
    char identifier[16];   // zero-terminated unless it fills the field
    char description[40];  // zero-terminated unless it fills the field
    quint8 tag;            // not ours to interpret; sent back unchanged
};
#pragma pack(pop)
static_assert(sizeof(TDeviceToConfigInfo) == 57, "TDeviceToConfigInfo is 57 bytes on the wire");

constexpr int kDeviceInfoSize = 57;

struct TServerAddress {
    QString address;
    quint16 port = 25501;
};

struct TDeviceToConnect {
    TDeviceToConfigInfo device{};
    quint8 via_relay = 0;  // 1: through the relay server, 0: USB search
};

enum EPexo_connect_to_dev_res : quint8 {
    CONNECT_OK = 0,
    CONNECT_ERROR = 1,
    CONNECT_NOT_FOUND = 2,
    CONNECT_BUSY = 3,
    CONNECT_NO_ANSWER = 255,
};

// Texts of a record, decoded as UTF-8 and cut at their field size when the
// terminating zero is missing (a character cut by the field's end is dropped).
QString device_identifier(const TDeviceToConfigInfo &info);
QString device_description(const TDeviceToConfigInfo &info);
// Builds a record; texts longer than their field are cut (the field may then
// have no terminating zero, as the relay allows).
TDeviceToConfigInfo make_device_info(const QByteArray &identifier, const QByteArray &description,
                                     quint8 tag = 0);
QByteArray device_info_bytes(const TDeviceToConfigInfo &info);
bool same_device(const TDeviceToConfigInfo &a, const TDeviceToConfigInfo &b);

// Whole packets, ready to write.
QByteArray encode_dev_list_request();
QByteArray encode_dev_list(const QList<TDeviceToConfigInfo> &devices);
QByteArray encode_connect_to_dev(const TDeviceToConfigInfo &device);
QByteArray encode_connect_result(quint8 result);
QByteArray encode_ping(const QByteArray &payload = QByteArray());
QByteArray encode_ping_reply();
QByteArray encode_close();

// From a whole MSG_DEV_LIST packet: the records its payload really holds, never
// more than its count announces, never reading past the payload.
QList<TDeviceToConfigInfo> decode_dev_list(const QByteArray &packet);
// The count field of a MSG_DEV_LIST packet (0 when the payload has no count).
int dev_list_count(const QByteArray &packet);
// From a whole MSG_CONNECT_TO_DEV or MSG_CONNECT_TO_DEV_RES packet.
bool decode_connect_to_dev(const QByteArray &packet, TDeviceToConfigInfo *device);
// The result byte, or -1 when the payload is empty.
int decode_connect_result(const QByteArray &packet);

Q_DECLARE_METATYPE(TServerAddress)
Q_DECLARE_METATYPE(TDeviceToConfigInfo)
Q_DECLARE_METATYPE(TDeviceToConnect)
