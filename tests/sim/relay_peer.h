// A relay client on a plain socket for tests: speaks the relay protocol and
// reads packets by their length, with the link's framing.
#pragma once

#include "sim_client.h"

#include "relay_messages.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTcpSocket>

struct RelayPeer {
    QTcpSocket socket;
    QByteArray buffer;
    int reads = 0;
    bool closed = false;  // the server's side went away

    bool open(quint16 port)
    {
        socket.connectToHost(QHostAddress::LocalHost, port);
        return socket.waitForConnected(5000);
    }
    void send(const QByteArray &packet)
    {
        socket.write(packet);
        socket.waitForBytesWritten(5000);
    }
    // The next packet other than a ping within `ms`, pings counted; empty when
    // none came (or the connection went).
    QByteArray next(int ms, int *pings = nullptr)
    {
        QDeadlineTimer deadline(ms);
        for (;;) {
            const int total = announced_packet_size(buffer);
            if (total > 0 && buffer.size() >= total) {
                const QByteArray p = buffer.left(total);
                buffer.remove(0, total);
                if (packet_type(p) == MSG_PING && check_frame(p).status == FrameStatus::Complete) {
                    if (pings)
                        ++*pings;
                    continue;
                }
                return p;
            }
            if (closed || deadline.hasExpired())
                return QByteArray();
            if (socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())))) {
                buffer += socket.readAll();
                ++reads;
            } else if (socket.state() != QAbstractSocket::ConnectedState) {
                buffer += socket.readAll();
                closed = true;
            }
        }
    }
    QByteArray ask(const QByteArray &packet, int ms = 5000, int *pings = nullptr)
    {
        send(packet);
        return next(ms, pings);
    }
    QByteArray list(int ms = 5000) { return ask(build_packet(MSG_DEV_LIST_REQUEST, QByteArray()), ms); }
    // The connect result for the device listed as `identifier`, -1 without one.
    int connect_result(const QByteArray &identifier)
    {
        const QByteArray r = ask(build_packet(MSG_CONNECT_TO_DEV, device_record(identifier)));
        return packet_type(r) == MSG_CONNECT_TO_DEV_RES ? quint8(r.at(3)) : -1;
    }
    static QByteArray device_record(const QByteArray &identifier)
    {
        QByteArray r = identifier.left(16);
        r.append(QByteArray(57 - r.size(), '\0'));
        return r;
    }
    // A file uploaded as the engine cuts it (S / 485 + 1 chunks, an empty last
    // one unsent): the result of every chunk's acknowledgement.
    QList<int> upload(const QByteArray &name, const QByteArray &data)
    {
        QList<int> acks;
        const int n = data.size() / 485 + 1;
        for (int k = 1; k <= n; ++k) {
            const QByteArray part = data.mid((k - 1) * 485, 485);
            if (part.isEmpty())
                break;
            acks << sim_client::ack_result(ask(sim_client::chunk(name, part, quint16(k), quint16(n))));
        }
        return acks;
    }
    // A file downloaded as the engine fetches it (its size first, then pieces
    // from the end): every reply's file result, the information reply's first.
    QList<int> download(const QByteArray &name, QByteArray *file = nullptr)
    {
        QList<int> results;
        const QByteArray info = ask(sim_client::get_file(name, 0, 488));
        results << sim_client::file_result(info);
        if (results.last() != 0)
            return results;
        QByteArray got;
        for (quint32 left = sim_client::file_total(info); left > 0;) {
            const quint16 size = quint16(qMin<quint32>(488, left));
            const QByteArray r = ask(sim_client::get_file(name, left - size, size));
            results << sim_client::file_result(r);
            if (results.last() != 0)
                return results;
            got.prepend(sim_client::piece_bytes(r));
            left -= size;
        }
        if (file)
            *file = got;
        return results;
    }
};

// Entries a device list announces, -1 when it is not one.
inline int list_count(const QByteArray &list)
{
    return packet_type(list) == MSG_DEV_LIST ? sim_client::get16(list, 3) : -1;
}

// The device records of a device list, as many as it holds.
inline QList<QByteArray> list_records(const QByteArray &list)
{
    QList<QByteArray> records;
    const QByteArray payload = packet_payload(list);
    for (int at = 2; at + 57 <= payload.size(); at += 57)
        records << payload.mid(at, 57);
    return records;
}

// The identifier field of a device record, up to its terminating zero.
inline QByteArray record_identifier(const QByteArray &record)
{
    const QByteArray field = record.left(16);
    const int zero = field.indexOf('\0');
    return zero < 0 ? field : field.left(zero);
}
