// A relay server that answers the device list request and the connect request
// by a script: bytes at chosen moments after the request (pieces of the
// answer, pings), then perhaps a close or a reset of the connection. Plain
// sockets in a thread of its own; packets are coded by the simulator's own
// functions, not the link's.
#pragma once

#include "sim_packet.h"

#include <QByteArray>
#include <QList>
#include <QMap>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#ifdef Q_OS_WIN
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

class ScriptedRelay
{
public:
    struct Step {
        int at_ms = 0;     // after the request
        QByteArray bytes;  // written at that moment
        enum End { Stay, Close, Reset } end = Stay;  // then the connection...
    };
    using Script = QList<Step>;

    ScriptedRelay()
    {
#ifdef Q_OS_WIN
        WSADATA wsa;
        ::WSAStartup(MAKEWORD(2, 2), &wsa);
#endif
        listen_ = Socket(::socket(AF_INET, SOCK_STREAM, 0));
        struct sockaddr_in a = {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (listen_ < 0 || ::bind(listen_, reinterpret_cast<sockaddr *>(&a), len) != 0 || ::listen(listen_, 4) != 0
            || ::getsockname(listen_, reinterpret_cast<sockaddr *>(&a), &len) != 0)
            return;
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~ScriptedRelay()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        for (Socket fd : {client_, listen_})
            if (fd >= 0)
                close_socket(fd);
#ifdef Q_OS_WIN
        ::WSACleanup();
#endif
    }

    quint16 port() const { return port_; }
    // The answer to every later request of this type (12 list, 14 connect).
    void set_script(quint8 request_type, const Script &script)
    {
        Script in_order = script;
        std::stable_sort(in_order.begin(), in_order.end(),
                         [](const Step &a, const Step &b) { return a.at_ms < b.at_ms; });
        std::lock_guard<std::mutex> lock(mutex_);
        scripts_[request_type] = in_order;
    }
    // Every step of the script under way has been played.
    bool played_out() const { return played_out_; }

    // The packet cut into `count` pieces of about equal size, `gap_ms` apart
    // from `from_ms`.
    static Script pieces(const QByteArray &packet, int count, int gap_ms, int from_ms = 0)
    {
        Script s;
        int at = 0;
        for (int k = 0; k < count; ++k) {
            const int end = k == count - 1 ? packet.size() : packet.size() * (k + 1) / count;
            s.append({from_ms + k * gap_ms, packet.mid(at, end - at)});
            at = end;
        }
        return s;
    }
    // Pings every `every_ms` from `from_ms` until `until_ms`.
    static Script pings(int from_ms, int until_ms, int every_ms)
    {
        Script s;
        for (int t = from_ms; t < until_ms; t += every_ms)
            s.append({t, sim_packet(10, QByteArray("ping", 4))});
        return s;
    }

private:
    using Clock = std::chrono::steady_clock;
#ifdef Q_OS_WIN
    using Socket = qintptr;  // a SOCKET; INVALID_SOCKET reads as -1
    using socklen_t = int;
    static void close_socket(Socket s) { ::closesocket(SOCKET(s)); }
    static constexpr int MSG_NOSIGNAL = 0;
#else
    using Socket = int;
    static void close_socket(Socket s) { ::close(s); }
#endif

    void drop_client()
    {
        if (client_ >= 0)
            close_socket(client_);
        client_ = -1;
        framer_.clear();
        script_.clear();
    }

    void serve()
    {
        while (!stop_) {
            // Due steps first.
            const qint64 now = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_).count();
            while (client_ >= 0 && next_ < script_.size() && script_[next_].at_ms <= now) {
                const Step step = script_[next_++];
                if (!step.bytes.isEmpty() && ::send(client_, step.bytes.constData(), int(step.bytes.size()),
                                                    MSG_NOSIGNAL) < 0) {
                    drop_client();
                    break;
                }
                if (step.end == Step::Reset) {
                    struct linger l = {1, 0};  // closed with a reset, not a goodbye
                    ::setsockopt(client_, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char *>(&l), sizeof l);
                }
                if (step.end != Step::Stay) {
                    drop_client();
                    played_out_ = true;
                    break;
                }
                if (next_ == script_.size())
                    played_out_ = true;
            }
#ifdef Q_OS_WIN
            WSAPOLLFD p[2] = {{SOCKET(listen_), POLLIN, 0}, {SOCKET(client_), POLLIN, 0}};
            if (::WSAPoll(p, client_ >= 0 ? 2 : 1, 2) <= 0)
                continue;
#else
            struct pollfd p[2] = {{listen_, POLLIN, 0}, {client_, POLLIN, 0}};
            if (::poll(p, client_ >= 0 ? 2 : 1, 2) <= 0)
                continue;
#endif
            if (p[0].revents & POLLIN) {
                drop_client();  // a new connection replaces the old one
                client_ = Socket(::accept(listen_, nullptr, nullptr));
                continue;
            }
            if (client_ < 0 || !(p[1].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char buf[4096];
            const auto n = ::recv(client_, buf, sizeof buf, 0);
            if (n <= 0) {
                drop_client();
                continue;
            }
            int dropped = 0;
            for (const QByteArray &packet : framer_.feed(QByteArray(buf, int(n)), &dropped)) {
                std::lock_guard<std::mutex> lock(mutex_);
                const quint8 type = quint8(packet.at(2));
                if (!scripts_.contains(type))
                    continue;
                script_ = scripts_.value(type);
                next_ = 0;
                played_out_ = script_.isEmpty();
                start_ = Clock::now();
            }
        }
    }

    Socket listen_ = -1;
    Socket client_ = -1;
    quint16 port_ = 0;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> played_out_{false};
    mutable std::mutex mutex_;
    QMap<quint8, Script> scripts_;
    // The serving thread's own.
    SimFramer framer_;
    Script script_;
    int next_ = 0;
    Clock::time_point start_ = Clock::now();
};
