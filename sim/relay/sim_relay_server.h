// The simulated relay server: lists its trackers, connects a client to one,
// forwards device packets both ways, pings now and then and closes with
// MSG_CLOSE. Listens on a loopback TCP port.
#pragma once

#include "sim_faults.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>

#include <atomic>
#include <functional>
#include <mutex>

class QTcpServer;
class QTcpSocket;
class SimTracker;

struct SimRelayStats {
    int clients = 0;
    int clients_gone = 0;
    int list_requests = 0;
    int connect_requests = 0;
    int pings_sent = 0;
    int ping_replies = 0;
    int closes_received = 0;
    int forwarded = 0;
};

class SimRelayServer : public QObject
{
    Q_OBJECT

public:
    explicit SimRelayServer(QObject *parent = nullptr);
    ~SimRelayServer() override;

    // Trackers are not owned and must outlive the server. Texts longer than
    // their field are cut; they are then sent without a terminating zero.
    void add_tracker(SimTracker *tracker, const QByteArray &identifier, const QByteArray &description,
                     quint8 tag = 0);
    // A client that asks for `from` is connected to the tracker listed as `to`,
    // while the list still shows `from` as itself: a relay that keeps a tracker
    // under another's identifier. False when either is not listed.
    bool misroute(const QByteArray &from, const QByteArray &to);
    // The device list carries this entry once more, at its end. False when it
    // is not listed or the list would no longer fit one packet.
    bool duplicate(const QByteArray &identifier);
    // Entries in the device list, duplicates included.
    int listed() const;
    // The most entries one device list packet holds.
    static int max_listed();

    // Faults of the server's own messages and connections; forwarded device
    // packets follow their tracker's faults. Ping storms start with the next
    // client.
    void set_faults(const SimRelayFaults &faults);
    // Pings every client this often (0: never).
    void set_ping_interval(int msec);
    // Sends a MSG_PING together with every forwarded device reply, in one write.
    void set_ping_with_replies(bool on);
    // Every packet takes this long to cross, either way, as over an internet
    // link (0: at once). Order is kept. Takes effect for new data.
    void set_latency(int msec);
    SimRelayStats stats() const;

public slots:
    bool listen(const QHostAddress &address, quint16 port);
    quint16 port() const;
    // The server crashes: it stops listening (new connections are refused) and
    // every client's connection goes without MSG_CLOSE.
    void go_down();
    // Listens again on the address and port it had; false when it cannot.
    bool go_up();
    bool is_up() const;
    // MSG_CLOSE to every client, then their sockets are closed.
    void close_all();
    // Every client's connection goes away without MSG_CLOSE, as when the server
    // crashes or a connection is reset.
    void drop_all();
    void ping_all();

private:
    struct Client;
    struct Device {
        SimTracker *tracker;
        QByteArray record;  // 57 bytes as listed
        Client *user = nullptr;
        int route = -1;     // a connect to this entry reaches that device instead
    };
    int find(const QByteArray &identifier) const;

    void on_new_connection();
    void on_client_data(Client *client);
    void process(Client *client, const QByteArray &bytes);
    // Everything to a client goes through here, late by the latency; `then`
    // runs once it is on the line.
    void write_to(Client *client, const QByteArray &bytes, std::function<void()> then = {});
    void flush_out(Client *client);
    void flush_in(Client *client);
    void on_client_gone(Client *client);
    void handle_control(Client *client, const QByteArray &packet);
    void forward_to_device(Client *client, const QByteArray &packet);
    void send_control(Client *client, const QByteArray &packet);
    void send_ping(Client *client);
    void send_close(Client *client);
    void drop(Client *client);
    void release(Client *client);
    SimRelayFaults own_faults() const;

    QTcpServer *server_;
    QList<Device> devices_;
    QList<int> listing_;  // the device list, by index into devices_
    QHostAddress address_;
    quint16 port_ = 0;
    QList<Client *> clients_;
    std::atomic<int> ping_interval_{0};
    std::atomic<bool> ping_with_replies_{false};
    std::atomic<int> latency_ms_{0};

    mutable std::mutex mutex_;
    SimRelayFaults faults_;
    SimRelayStats stats_;
};
