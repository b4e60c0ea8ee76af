// The simulator's own packet coding, written apart from the link's so that a
// mistake in one is not mirrored by the other.
#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>

quint32 sim_crc32(const QByteArray &data);
QByteArray sim_packet(quint8 type, const QByteArray &payload);

void sim_put16(QByteArray &out, quint16 v);
void sim_put32(QByteArray &out, quint32 v);
quint16 sim_get16(const QByteArray &b, int at);
quint32 sim_get32(const QByteArray &b, int at);

// Cuts a byte stream into whole packets; a packet with a wrong CRC is counted
// and dropped.
class SimFramer
{
public:
    QList<QByteArray> feed(const QByteArray &bytes, int *dropped);
    void clear() { buffer_.clear(); }

private:
    QByteArray buffer_;
};
