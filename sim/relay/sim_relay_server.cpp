/*
 * Acts as a relay between TCP clients and simulated trackers, and misbehaves on request. Bytes
 * read from a socket pass an optional delay queue and the framer; control packets are answered
 * here, the rest goes to the tracker the client is connected to, whose replies return through the
 * client's wire and a second delay queue. A tracker serves one client at a time, recorded on both
 * sides as the device's user and the client's device index. Clients can vanish inside callbacks,
 * so membership in clients_ decides whether a pointer may still be used. One mutex guards the
 * faults and the counters.
 */
#include "sim_relay_server.h"

#include "sim_packet.h"
#include "sim_tracker.h"
#include "sim_wire.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <deque>

namespace {

enum : quint8 { kRequest = 1, kChunk = 3, kGetFile = 8 };
enum : quint8 {
    kPing = 10, kPingReply = 11, kListRequest = 12, kList = 13, kConnect = 14, kConnectResult = 15,
    kClose = 16,
};
enum : quint8 { kConnected = 0, kNotConnected = 1, kNotFound = 2, kBusy = 3 };
// Sixteen bytes of identifier, forty of description and one tag: 16 + 40 + 1 = 57.
constexpr int kRecordSize = 57;

// Both texts are cut to their field and padded with zeros. "A1" with "Lab" gives 2 + 14 zeros,
// then 3 + 37 zeros, so the tag lands at offset 56.
QByteArray record_bytes(const QByteArray &identifier, const QByteArray &description, quint8 tag)
{
    QByteArray r = identifier.left(16);
    r.append(QByteArray(16 - r.size(), '\0'));
    r.append(description.left(40));
    r.append(QByteArray(56 - r.size(), '\0'));
    r.append(char(tag));
    return r;
}

// The name ends at the first zero byte; one that fills all 16 bytes has no zero and is taken
// whole.
QByteArray identifier_of(const QByteArray &record)
{
    QByteArray id = record.left(16);
    const int zero = id.indexOf('\0');
    return zero < 0 ? id : id.left(zero);
}

} // namespace

// State of one connection, allocated in on_new_connection and freed in on_client_gone or the
// server's destructor. The socket is not freed with it.
struct SimRelayServer::Client {
    QTcpSocket *socket = nullptr;
    SimWire *wire = nullptr;
    QTimer *ping = nullptr;
    // With a latency: what is on its way, each with the time it arrives.
    struct Late {
        qint64 due;
        QByteArray bytes;
        std::function<void()> then;
    };
    // Both queues are first in, first out, and their due times count milliseconds on this client's
    // own clock.
    std::deque<Late> inbox, outbox;
    QTimer *in_timer = nullptr;
    QTimer *out_timer = nullptr;
    QElapsedTimer clock;
    SimFramer framer;
    // Index into devices_, or -1 while not connected to a tracker. It must change together with
    // that device's user pointer.
    int device = -1;
    // Set once a close message is issued; from then on process() ignores whatever the client
    // sends.
    bool closing = false;
    bool dropping = false;  // a drop is on its way: nothing more reaches the tracker
    int file_requests = 0;  // forwarded since the client connected to its device
    int file_chunks = 0;
    int requests = 0;
};

SimRelayServer::SimRelayServer(QObject *parent) : QObject(parent), server_(new QTcpServer(this))
{
    connect(server_, &QTcpServer::newConnection, this, &SimRelayServer::on_new_connection);
}

SimRelayServer::~SimRelayServer()
{
    // Only the Client structs need deleting by hand: Qt makes accepted sockets children of the
    // QTcpServer, which is itself a child of this object.
    for (Client *c : qAsConst(clients_))
        delete c;
}

void SimRelayServer::add_tracker(SimTracker *tracker, const QByteArray &identifier,
                                 const QByteArray &description, quint8 tag)
{
    // The listing holds indexes into devices_, so one device can be listed more than once without
    // a second copy of its state.
    listing_.append(devices_.size());
    devices_.append(Device{tracker, record_bytes(identifier, description, tag), nullptr, -1});
}

// The wanted name is cut to 16 bytes as the stored one was, so a longer name still finds its
// record. The first match wins; -1 means none.
int SimRelayServer::find(const QByteArray &identifier) const
{
    for (int i = 0; i < devices_.size(); ++i)
        if (identifier_of(devices_[i].record) == identifier.left(16))
            return i;
    return -1;
}

bool SimRelayServer::misroute(const QByteArray &from, const QByteArray &to)
{
    const int f = find(from), t = find(to);
    if (f < 0 || t < 0)
        return false;
    // Routing a device to itself removes the detour: -1 means connect to the device that was asked
    // for.
    devices_[f].route = t == f ? -1 : t;
    return true;
}

bool SimRelayServer::duplicate(const QByteArray &identifier)
{
    const int i = find(identifier);
    if (i < 0 || listing_.size() >= max_listed())
        return false;
    // Repeats the index, not the device, so both entries carry the same record and lead to the
    // same tracker.
    listing_.append(i);
    return true;
}

int SimRelayServer::listed() const
{
    return listing_.size();
}

// A list payload has a 16-bit length and starts with a two-byte count. (65535 - 2) / 57 gives 1149
// records, or 65495 bytes with the count; one more would make 65552 and overflow the length.
int SimRelayServer::max_listed()
{
    return (0xFFFF - 2) / kRecordSize;
}

void SimRelayServer::set_faults(const SimRelayFaults &faults)
{
    std::lock_guard<std::mutex> lock(mutex_);
    faults_ = faults;
}

// Returns a copy taken under the lock, so a caller works with one consistent set even if the
// faults change meanwhile. The caller must not already hold the mutex.
SimRelayFaults SimRelayServer::own_faults() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return faults_;
}

void SimRelayServer::set_ping_interval(int msec)
{
    // Read only when a client connects, so clients already there keep their old interval. Zero or
    // less means no periodic pings.
    ping_interval_ = msec;
}

void SimRelayServer::set_ping_with_replies(bool on)
{
    ping_with_replies_ = on;
}

SimRelayStats SimRelayServer::stats() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return stats_;
}

bool SimRelayServer::listen(const QHostAddress &address, quint16 port)
{
    if (!server_->listen(address, port))
        return false;
    address_ = address;
    // Keeps the port really bound, which differs from the argument when that was 0, so that
    // go_up() can return to the same one.
    port_ = server_->serverPort();
    return true;
}

void SimRelayServer::go_down()
{
    // Stops accepting first, then cuts the existing connections without a close message.
    server_->close();
    drop_all();
}

bool SimRelayServer::go_up()
{
    // Already listening counts as success. Without an earlier successful listen() the port is
    // still 0 and this fails.
    return server_->isListening() || (port_ != 0 && server_->listen(address_, port_));
}

bool SimRelayServer::is_up() const
{
    return server_->isListening();
}

quint16 SimRelayServer::port() const
{
    return port_;
}

void SimRelayServer::on_new_connection()
{
    while (QTcpSocket *socket = server_->nextPendingConnection()) {
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        auto *client = new Client;
        client->socket = socket;
        client->clock.start();
        // The timers have the socket as parent and are destroyed with it, but their callbacks use
        // the client, so they must be stopped before the client is deleted.
        client->in_timer = new QTimer(socket);
        client->in_timer->setSingleShot(true);
        connect(client->in_timer, &QTimer::timeout, this, [this, client] { flush_in(client); });
        client->out_timer = new QTimer(socket);
        client->out_timer->setSingleShot(true);
        connect(client->out_timer, &QTimer::timeout, this, [this, client] { flush_out(client); });
        client->wire = new SimWire([this, client](const QByteArray &bytes) { write_to(client, bytes); }, socket);
        client->ping = new QTimer(socket);
        connect(client->ping, &QTimer::timeout, this, [this, client] { send_ping(client); });
        const int interval = own_faults().has(SimRelayFault::PingStorm) ? 1 : int(ping_interval_);
        if (interval > 0)
            client->ping->start(interval);
        connect(socket, &QTcpSocket::readyRead, this, [this, client] { on_client_data(client); });
        connect(socket, &QTcpSocket::disconnected, this, [this, client] { on_client_gone(client); });
        clients_.append(client);
        std::lock_guard<std::mutex> lock(mutex_);
        ++stats_.clients;
    }
}

void SimRelayServer::on_client_gone(Client *client)
{
    // May be called twice for the same client, by the disconnected signal and by drop(). The check
    // only compares the pointer, so it is valid even after the client has been deleted.
    if (!clients_.contains(client))
        return;
    client->wire->clear();
    client->ping->stop();
    client->in_timer->stop();
    client->out_timer->stop();
    release(client);
    clients_.removeAll(client);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++stats_.clients_gone;
    }
    // This can run inside one of the socket's own signals, so the socket is destroyed later, from
    // the event loop.
    client->socket->deleteLater();
    delete client;
}

// Frees the tracker for other clients and resets its line. The file and request counts restart at
// zero, so faults that depend on them count per connection to a device.
void SimRelayServer::release(Client *client)
{
    if (client->device >= 0) {
        devices_[client->device].user = nullptr;
        devices_[client->device].tracker->reset_line();
    }
    client->device = -1;
    client->file_requests = 0;
    client->file_chunks = 0;
    client->requests = 0;
}

void SimRelayServer::set_latency(int msec)
{
    // Applies to each direction: with 40, a request reaches the tracker 40 ms late and its answer
    // takes another 40. Bytes already queued keep their due time.
    latency_ms_ = qMax(0, msec);
}

void SimRelayServer::write_to(Client *client, const QByteArray &bytes, std::function<void()> then)
{
    // Read once, so the test and the due time below use the same value.
    const int latency = latency_ms_;
    // Even with no latency, bytes must queue behind older ones that still wait, or they would
    // overtake them.
    if (latency == 0 && client->outbox.empty()) {
        client->socket->write(bytes);
        client->socket->flush();
        // The callback may end the connection and delete the client, so nothing here touches the
        // client afterwards.
        if (then)
            then();
        return;
    }
    client->outbox.push_back({client->clock.elapsed() + latency, bytes, std::move(then)});
    // A running timer is already set for the front entry, and a new entry at the back cannot be
    // due before its turn.
    if (!client->out_timer->isActive())
        client->out_timer->start(int(qMax<qint64>(0, client->outbox.front().due - client->clock.elapsed())));
}

void SimRelayServer::flush_out(Client *client)
{
    const qint64 now = client->clock.elapsed();
    while (!client->outbox.empty() && client->outbox.front().due <= now) {
        // Taken off the queue before it is used, because its callback may add to the queue or
        // delete the client that owns it.
        Client::Late late = std::move(client->outbox.front());
        client->outbox.pop_front();
        client->socket->write(late.bytes);
        client->socket->flush();
        if (late.then) {
            late.then();
            if (!clients_.contains(client))
                return;  // it closed the connection
        }
    }
    // The loop stopped at an entry with due > now, so the delay is positive: due 1050 at 1020
    // waits 30 ms.
    if (!client->outbox.empty())
        client->out_timer->start(int(client->outbox.front().due - now));
}

void SimRelayServer::flush_in(Client *client)
{
    const qint64 now = client->clock.elapsed();
    while (!client->inbox.empty() && client->inbox.front().due <= now) {
        const QByteArray bytes = std::move(client->inbox.front().bytes);
        client->inbox.pop_front();
        process(client, bytes);
        // Handling the bytes may have removed the client, and its inbox with it.
        if (!clients_.contains(client))
            return;
    }
    if (!client->inbox.empty())
        client->in_timer->start(int(client->inbox.front().due - now));
}

void SimRelayServer::on_client_data(Client *client)
{
    const QByteArray bytes = client->socket->readAll();
    const int latency = latency_ms_;
    // As in write_to(), a read joins the queue while older bytes wait, so the stream reaches the
    // framer in order.
    if (latency == 0 && client->inbox.empty()) {
        process(client, bytes);
        return;
    }
    client->inbox.push_back({client->clock.elapsed() + latency, bytes, {}});
    if (!client->in_timer->isActive())
        client->in_timer->start(int(qMax<qint64>(0, client->inbox.front().due - client->clock.elapsed())));
}

void SimRelayServer::process(Client *client, const QByteArray &bytes)
{
    int dropped = 0;
    const QList<QByteArray> packets = client->framer.feed(bytes, &dropped);
    for (const QByteArray &packet : packets) {
        if (client->closing)
            return;
        // A packet starts with a 16-bit payload length, so the type is at offset 2. Types 10 to 16
        // are for the relay; others, such as 8, go to the tracker.
        const quint8 type = quint8(packet.at(2));
        if (type >= kPing && type <= kClose)
            handle_control(client, packet);
        else
            forward_to_device(client, packet);
    }
}

void SimRelayServer::send_control(Client *client, const QByteArray &packet)
{
    const SimRelayFaults f = own_faults();
    if (f.has(SimRelayFault::Silence))
        return;
    QByteArray bytes = packet;
    // Spoils the last byte of the answer; XOR with a nonzero value is sure to change it. This
    // comes before the ping is prepended, so the ping itself stays intact.
    if (f.has(SimRelayFault::WrongCrc))
        bytes[bytes.size() - 1] = char(bytes.at(bytes.size() - 1) ^ 0x5A);
    if (f.has(SimRelayFault::PingStorm))
        bytes.prepend(sim_packet(kPing, QByteArray("ping", 4)));
    client->wire->send(bytes, f.wire_timing());
}

void SimRelayServer::handle_control(Client *client, const QByteArray &packet)
{
    const quint8 type = quint8(packet.at(2));
    const QByteArray payload = packet.mid(3, sim_get16(packet, 0));
    const SimRelayFaults f = own_faults();
    switch (type) {
    case kListRequest: {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++stats_.list_requests;
        }
        QByteArray list;
        // add_tracker() sets no limit, so the list is cut here to what one packet can carry.
        const int n = qMin(listing_.size(), max_listed());
        // wrong-size: the count announces one record more than the list holds.
        sim_put16(list, quint16(n + (f.has(SimRelayFault::WrongCount) ? 1 : 0)));
        for (int k = 0; k < n; ++k)
            list.append(devices_[listing_[k]].record);
        send_control(client, sim_packet(kList, list));
        break;
    }
    case kConnect: {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++stats_.connect_requests;
        }
        // Stays the answer when no device has the identifier. A payload shorter than one record
        // gets kNotConnected instead.
        quint8 result = kNotFound;
        if (payload.size() < kRecordSize) {
            result = kNotConnected;
        } else {
            const int listed = find(identifier_of(payload.left(kRecordSize)));
            if (listed >= 0) {
                // Follows a misroute one step only. The busy test and the claim then concern the
                // device reached, not the one listed.
                const int i = devices_[listed].route >= 0 ? devices_[listed].route : listed;
                // Busy is tested before Refuse and so wins when both are set. A client asking
                // again for its own device is not busy.
                if (f.has(SimRelayFault::Busy) || (devices_[i].user && devices_[i].user != client)) {
                    result = kBusy;
                } else if (f.has(SimRelayFault::Refuse)) {
                    result = kNotConnected;
                } else {
                    // The old device is let go only once the new one is granted, so a failed
                    // connect leaves the present connection alone. It must precede the claim, or
                    // reconnecting to the same device would clear the new user.
                    release(client);
                    devices_[i].user = client;
                    devices_[i].tracker->line_opened();
                    client->device = i;
                    result = kConnected;
                }
            }
        }
        send_control(client, sim_packet(kConnectResult, QByteArray(1, char(result))));
        break;
    }
    case kPingReply: {
        std::lock_guard<std::mutex> lock(mutex_);
        ++stats_.ping_replies;
        break;
    }
    case kClose: {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++stats_.closes_received;
        }
        // Only the link to the tracker ends; the socket stays open and the client may ask for the
        // list or connect again.
        release(client);
        break;
    }
    default:
        break;  // the server's own messages coming back: nothing to do
    }
}

void SimRelayServer::forward_to_device(Client *client, const QByteArray &packet)
{
    if (client->device < 0 || client->dropping)
        return;  // not connected to a tracker, or about to be cut off: nobody to hand it to
    const SimRelayFaults own = own_faults();
    const quint8 type = quint8(packet.at(2));
    client->file_requests += type == kGetFile ? 1 : 0;
    client->file_chunks += type == kChunk ? 1 : 0;
    client->requests += type == kRequest ? 1 : 0;
    // The second piece of a download (after the size request and the first
    // piece) or the second chunk of an upload never reaches the tracker.
    if (own.has(SimRelayFault::DropMidFile) && (client->file_requests >= 3 || client->file_chunks >= 2)) {
        // After what is already on its way, and outside the loop over this
        // read's packets, which must not find the client gone under it.
        // Behind what is still crossing the link, with a latency.
        client->dropping = true;
        QTcpSocket *socket = client->socket;
        // An empty send serves as a marker: its callback passes the wire, then the outbox, then a
        // zero timer. With the socket as context, the timer does not fire once the socket is
        // destroyed.
        client->wire->send(QByteArray(), SimFaults(), [this, client, socket] {
            write_to(client, QByteArray(), [this, client, socket] {
                QTimer::singleShot(0, socket, [this, client] { drop(client); });
            });
        });
        return;
    }
    SimTracker *tracker = devices_[client->device].tracker;
    // Taken before the packet is fed, so the replies go out under the faults in force when it
    // arrived.
    const SimFaults f = tracker->faults();
    const bool ping_glued = ping_with_replies_ || own.has(SimRelayFault::PingStorm);
    const QList<SimReply> replies = tracker->feed(packet);
    for (const SimReply &r : replies) {
        // Replies before this one have already been handed to the wire; any after it are
        // discarded.
        if (r.disconnect) {
            // The tracker went away in the middle of something: the server says so.
            client->wire->send(QByteArray(), SimFaults(), [this, client] { send_close(client); });
            return;
        }
        if (r.bytes.isEmpty())
            continue;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++stats_.forwarded;
            if (ping_glued)
                ++stats_.pings_sent;
        }
        // Ping and reply go out as one send, so the client has to split two packets from one
        // stretch of bytes.
        if (ping_glued)
            client->wire->send(sim_packet(kPing, QByteArray("ping", 4)) + r.bytes, f);
        else
            client->wire->send(r.bytes, f);
    }
    // Checked after the replies are queued, so the drop follows the answer to the first request
    // since connecting.
    if (own.has(SimRelayFault::DropAfterType) && type == kRequest && client->requests == 1) {
        client->dropping = true;  // a request that comes before the drop is not answered
        QTcpSocket *socket = client->socket;
        client->wire->send(QByteArray(), SimFaults(), [this, client, socket] {
            write_to(client, QByteArray(), [this, client, socket] {
                QTimer::singleShot(0, socket, [this, client] { drop(client); });
            });
        });
    }
}

void SimRelayServer::send_close(Client *client)
{
    if (!clients_.contains(client) || client->closing)
        return;
    // Marked first, so a second call returns early and no further close message is sent.
    client->closing = true;
    release(client);
    // Whatever the wire still holds is given up; the close message then goes through write_to()
    // directly, behind only what is in the outbox.
    client->wire->clear();
    client->ping->stop();
    QTcpSocket *socket = client->socket;
    // The callback holds the socket, not the client, because disconnecting can lead to
    // on_client_gone(). disconnectFromHost() lets written bytes go out before it closes.
    write_to(client, sim_packet(kClose, QByteArray()), [socket] { socket->disconnectFromHost(); });
}

void SimRelayServer::close_all()
{
    // Works on a copy, because closing a connection can remove its client from clients_ during the
    // loop.
    const QList<Client *> all = clients_;
    for (Client *c : all)
        send_close(c);
}

void SimRelayServer::drop(Client *client)
{
    if (!clients_.contains(client))
        return;
    // Closes at once and discards unsent bytes, unlike send_close(). Its disconnected signal can
    // run on_client_gone() before abort() returns, so the client must not be dereferenced after
    // this.
    client->socket->abort();
    on_client_gone(client);  // a no-op when abort() already reported it
}

void SimRelayServer::drop_all()
{
    const QList<Client *> all = clients_;
    for (Client *c : all)
        drop(c);
}

void SimRelayServer::ping_all()
{
    for (Client *c : qAsConst(clients_))
        send_ping(c);
}

// Pings go out at once, whatever the server's faults: they are the server's
// own idea, not an answer that could come late. They go between packets, never
// into one that is half on the line.
void SimRelayServer::send_ping(Client *client)
{
    // The ping is skipped, not postponed, and does not count as sent.
    if (client->wire->mid_packet())
        return;
    write_to(client, sim_packet(kPing, QByteArray("ping", 4)));
    std::lock_guard<std::mutex> lock(mutex_);
    ++stats_.pings_sent;
}
