// A tracker stand-in written from the packet format alone: it sits on the
// master side of a pseudo-terminal, records every packet the configurator
// sends and answers each through a function the test chooses (by default a
// minimal, well-behaved answer). It shares no code with the link or the
// simulator, so that a misreading they share shows up here.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace peer {

inline quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (char c : bytes) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return bytes.isEmpty() ? 0 : ~crc;
}

inline quint16 u16(const QByteArray &b, int at)
{
    return b.size() < at + 2 ? 0 : quint16(quint8(b.at(at)) | quint8(b.at(at + 1)) << 8);
}

inline quint32 u32(const QByteArray &b, int at)
{
    return b.size() < at + 4 ? 0 : quint32(u16(b, at)) | quint32(u16(b, at + 2)) << 16;
}

inline void put16(QByteArray &b, quint16 v)
{
    b.append(char(v & 0xFF));
    b.append(char(v >> 8));
}

inline void put32(QByteArray &b, quint32 v)
{
    put16(b, quint16(v & 0xFFFF));
    put16(b, quint16(v >> 16));
}

// Length, type, payload, CRC-32 of all before it.
inline QByteArray packet(quint8 type, const QByteArray &payload)
{
    QByteArray p;
    put16(p, quint16(payload.size()));
    p.append(char(type));
    p.append(payload);
    put32(p, peer::crc32(p));
    return p;
}

// A MSG_RESPONSE: transaction, result, command, id, value size and value.
inline QByteArray response(quint32 txid, quint8 result, quint8 cmd, quint16 id, const QByteArray &value)
{
    QByteArray payload;
    put32(payload, txid);
    payload.append(char(result));
    payload.append(char(cmd));
    put16(payload, id);
    payload.append(char(quint8(value.size())));
    payload.append(value);
    return packet(2, payload);
}

// A MSG_GET_FILE_REPLY carrying `data` for a request of `size` bytes.
inline QByteArray file_reply(quint32 total, quint16 size, quint8 result, const QByteArray &data)
{
    QByteArray payload(10, '\0');
    put32(payload, total);
    put16(payload, size);
    payload.append(char(result));
    payload.append(data);
    return packet(9, payload);
}

} // namespace peer

class RecordingPeer
{
public:
    using Answer = std::function<QByteArray(const QByteArray &request)>;

    // On a pseudo-terminal (the USB path), or as a relay server on a loopback
    // port that lists one device and passes packets to it.
    explicit RecordingPeer(bool relay = false) : relay_(relay)
    {
        if (relay) {
            listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
            struct sockaddr_in a = {};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            socklen_t len = sizeof a;
            if (listen_ < 0 || ::bind(listen_, reinterpret_cast<sockaddr *>(&a), len) != 0 || ::listen(listen_, 4) != 0
                || ::getsockname(listen_, reinterpret_cast<sockaddr *>(&a), &len) != 0)
                return;
            port_ = ntohs(a.sin_port);
        } else {
            struct termios raw;
            ::cfmakeraw(&raw);
            char name[128] = {};
            if (::openpty(&line_, &slave_, name, &raw, nullptr) != 0)
                return;
            path_ = QString::fromLocal8Bit(name);
        }
        thread_ = std::thread([this] { serve(); });
    }
    ~RecordingPeer()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        for (int fd : {line_, slave_, listen_})
            if (fd >= 0)
                ::close(fd);
    }

    QString path() const { return path_; }
    quint16 port() const { return port_; }
    // The line goes away without a word: the pty's master side or the relay's
    // socket is closed (no MSG_CLOSE).
    void hang_up() { hang_up_ = true; }

    // The answer to every later request; an empty answer is silence.
    void set_answer(const Answer &answer)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        answer_ = answer;
    }
    // The file served to MSG_GET_FILE by the default answer.
    void set_file(const QByteArray &file)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        file_ = file;
    }
    // Every packet received so far, whole, in order.
    QList<QByteArray> requests() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }
    QList<QByteArray> requests_of_type(quint8 type) const
    {
        QList<QByteArray> of_type;
        for (const QByteArray &r : requests())
            if (r.size() > 2 && quint8(r.at(2)) == type)
                of_type << r;
        return of_type;
    }
    void clear_requests()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.clear();
    }

    // The minimal tracker: accepts any PIN, reads give the type `device_type`
    // for id 1 and zeros of the asked size otherwise, writes and commands
    // succeed, chunks are acknowledged, files are served from set_file().
    QByteArray minimal_answer(const QByteArray &r, int value_size = 1)
    {
        switch (quint8(r.at(2))) {
        case 5:
            return peer::packet(5, QByteArray(1, '\1'));
        case 1: {
            const quint32 txid = peer::u32(r, 3);
            const quint8 cmd = quint8(r.at(7));
            const quint16 id = peer::u16(r, 9);
            if (cmd == 3)
                return peer::response(txid, 1, cmd, id, id == 1 ? QByteArray(1, char(device_type))
                                                                : QByteArray(value_size, '\0'));
            return peer::response(txid, 1, cmd, 0, {});
        }
        case 3: {
            QByteArray payload = r.mid(3, 10);
            payload.append(r.mid(15, 2));
            payload.append('\0');
            return peer::packet(4, payload);
        }
        case 8: {
            QByteArray file;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                file = file_;
            }
            const quint32 position = peer::u32(r, 13);
            const quint16 size = peer::u16(r, 17);
            return peer::file_reply(quint32(file.size()), size, 0, file.mid(int(position), size));
        }
        default:
            return {};
        }
    }

    std::atomic<int> device_type{36};

private:
    void serve()
    {
        QByteArray rx;
        while (!stop_) {
            if (hang_up_ && line_ >= 0) {
                ::close(line_);
                line_ = -1;
            }
            struct pollfd p = {line_ >= 0 ? line_ : (hang_up_ ? -1 : listen_), POLLIN, 0};
            if (::poll(&p, 1, 10) <= 0)
                continue;
            if (line_ < 0) {
                line_ = ::accept(listen_, nullptr, nullptr);
                rx.clear();
                continue;
            }
            char buf[4096];
            const ssize_t n = ::read(line_, buf, sizeof buf);
            if (n <= 0) {
                if (relay_) {
                    ::close(line_);
                    line_ = -1;
                }
                continue;
            }
            rx.append(buf, int(n));
            while (rx.size() >= 3 && rx.size() >= peer::u16(rx, 0) + 7) {
                const QByteArray request = rx.left(peer::u16(rx, 0) + 7);
                rx.remove(0, request.size());
                const quint8 type = quint8(request.at(2));
                QByteArray reply;
                if (relay_ && type >= 10) {
                    reply = relay_answer(request);
                } else {
                    Answer answer;
                    {
                        std::lock_guard<std::mutex> lock(mutex_);
                        requests_ << request;
                        answer = answer_;
                    }
                    reply = answer ? answer(request) : minimal_answer(request);
                }
                if (!reply.isEmpty() && ::write(line_, reply.constData(), size_t(reply.size())) < 0)
                    break;
            }
        }
    }
    // The relay's own messages: one device listed, every connect accepted.
    static QByteArray relay_answer(const QByteArray &request)
    {
        switch (quint8(request.at(2))) {
        case 12: {
            QByteArray list;
            peer::put16(list, 1);
            QByteArray record(57, '\0');
            record.replace(0, 15, "356938035643809");
            list.append(record);
            return peer::packet(13, list);
        }
        case 14:
            return peer::packet(15, QByteArray(1, '\0'));
        default:
            return {};
        }
    }

    const bool relay_;
    int line_ = -1;    // the pty's master side, or the relay's client socket
    int slave_ = -1;
    int listen_ = -1;
    quint16 port_ = 0;
    std::atomic<bool> hang_up_{false};
    QString path_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    Answer answer_;
    QByteArray file_;
    QList<QByteArray> requests_;
};
