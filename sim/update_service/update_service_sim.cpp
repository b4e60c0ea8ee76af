/*
 * Serves the login, firmware list and image download of an update service over loopback HTTP, with
 * faults on demand. start() spawns a thread that runs an event loop and a Worker, then waits for
 * the bind result; stop() raises a flag that a timer in that loop polls, and joins. Worker cuts
 * incoming bytes into requests, and answer() builds each reply from the settings in Shared. The
 * setters and getters reach Shared from the caller's thread, so its mutex guards the fields. A
 * challenge is kept per connection, while the session it leads to is valid on any connection.
 */
#include "update_service_sim.h"

#include <QCryptographicHash>
#include <QEventLoop>
#include <QHash>
#include <QPointer>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <condition_variable>
#include <mutex>

// State common to the caller's thread and the service thread; hold mutex to read or write the
// fields. start() resets just started and bound, so settings, recorded requests and sessions carry
// over a restart.
struct Update_service_sim::Shared {
    mutable std::mutex mutex;
    QByteArray login = "installer";
    QByteArray password = "secret";
    Fault fault = Fault::None;
    int fault_at = 0;
    int challenge_length = 40;
    QByteArray challenge;  // empty: a random one
    QByteArray session;  // empty: a fresh one per login
    QByteArray mode_text = "3";
    // Kept apart from list, so that an empty list can be served instead of the generated one.
    bool list_set = false;
    QByteArray list;
    int image_size = 4096;
    int image_chunk = 1000;
    QList<QByteArray> requests;
    int connections = 0;
    QByteArray last_image;
    QHash<QByteArray, bool> sessions;  // session -> logged in with the right answer
    std::condition_variable changed;
    // Set once the bind was tried, whether it worked or not, or start() would wait forever. bound
    // is then the port, or 0 on failure.
    bool started = false;
    quint16 bound = 0;
};

namespace {

struct Request {
    QByteArray path;
    QList<QPair<QByteArray, QByteArray>> query;  // decoded

    // Gives the first match when a key is repeated, and an empty array both for a missing key and
    // for one without a value; has() tells these two apart.
    QByteArray value(const char *key) const
    {
        for (const auto &kv : query)
            if (kv.first == key)
                return kv.second;
        return QByteArray();
    }
    bool has(const char *key) const
    {
        for (const auto &kv : query)
            if (kv.first == key)
                return true;
        return false;
    }
};

// Reads the request line alone and ignores the headers. GET /a.php?x=1&y HTTP/1.1 gives path
// a.php, x with value 1 and y with an empty value. Returns false, with r untouched, unless the
// line has exactly three parts, GET first and a target that begins with a slash.
bool parse_request(const QByteArray &text, Request *r)
{
    const int eol = text.indexOf("\r\n");
    const QList<QByteArray> parts = text.left(eol).split(' ');
    if (parts.size() != 3 || parts[0] != "GET" || !parts[1].startsWith('/'))
        return false;
    const QByteArray target = parts[1].mid(1);
    const int q = target.indexOf('?');
    r->path = q < 0 ? target : target.left(q);
    if (q >= 0)
        for (const QByteArray &pair : target.mid(q + 1).split('&')) {
            const int eq = pair.indexOf('=');
            r->query.append({pair.left(eq), QByteArray::fromPercentEncoding(eq < 0 ? QByteArray() : pair.mid(eq + 1))});
        }
    return true;
}

QByteArray random_text(int length)
{
    static const char digits[] = "0123456789abcdef";
    QByteArray t(length, '0');
    for (int i = 0; i < length; ++i)
        t[i] = digits[QRandomGenerator::global()->bounded(16)];
    return t;
}

// Frames data as one HTTP chunk with its size in hex: 1000 bytes are headed 3e8. Empty data would
// yield the end marker of the whole body, so callers pass at least one byte.
QByteArray chunk(const QByteArray &data)
{
    return QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n";
}

} // namespace

class Update_service_sim::Worker : public QObject
{
public:
    explicit Worker(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

    quint16 listen(quint16 port)
    {
        server_ = new QTcpServer(this);
        QObject::connect(server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = server_->nextPendingConnection())
                accept(s);
        });
        if (!server_->listen(QHostAddress::LocalHost, port))
            return 0;
        return server_->serverPort();
    }

    void shut_down()
    {
        // The sockets are children of the server, so they are aborted while it still exists; those
        // already deleted have become null pointers here.
        for (const QPointer<QTcpSocket> &s : sockets_)
            if (s)
                s->abort();
        delete server_;
        server_ = nullptr;
    }

private:
    struct Connection {
        QByteArray input;
        QByteArray challenge;
        int count = 0;
    };

    void accept(QTcpSocket *s)
    {
        {
            std::lock_guard<std::mutex> lock(shared_->mutex);
            ++shared_->connections;
        }
        sockets_.append(s);
        auto state = std::make_shared<Connection>();
        QObject::connect(s, &QTcpSocket::readyRead, this, [this, s, state] { serve(s, state.get()); });
        QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
    }

    void serve(QTcpSocket *s, Connection *c)
    {
        c->input += s->readAll();
        // One read may bring half a request or several. Each pass cuts off one request including
        // its blank line, and an incomplete rest waits in input for the next readyRead. No request
        // body is expected: bytes after the blank line start the next request.
        for (;;) {
            const int end = c->input.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QByteArray text = c->input.left(end + 4);
            c->input.remove(0, end + 4);
            ++c->count;
            if (!answer(s, c, text))
                return;
        }
    }

    // False when the connection is to be left alone from now on.
    bool answer(QTcpSocket *s, Connection *c, const QByteArray &text)
    {
        std::unique_lock<std::mutex> lock(shared_->mutex);
        shared_->requests.append(text);
        // count starts at 1 on each connection and includes malformed requests, so fault_at 2 hits
        // the second request of every connection.
        const Fault fault = (shared_->fault_at == 0 || shared_->fault_at == c->count) ? shared_->fault : Fault::None;
        if (fault == Fault::Silence)
            return false;

        Request r;
        QByteArray body;
        bool image = false;
        if (!parse_request(text, &r)) {
            body = "bad request";
        } else if (r.path == "authorization.php" && !r.has("auth")) {
            c->challenge = shared_->challenge.isEmpty() ? random_text(shared_->challenge_length) : shared_->challenge;
            body = c->challenge;
        } else if (r.path == "authorization.php") {
            const QByteArray login = r.value("login");
            // The answer must be the lowercase hex SHA-1 of login, challenge and password joined
            // in that order. The challenge belongs to this connection, so an answer sent over a
            // connection that asked for none is refused.
            const QByteArray expected =
                QCryptographicHash::hash(login + c->challenge + shared_->password, QCryptographicHash::Sha1).toHex();
            const bool ok = !c->challenge.isEmpty() && login == shared_->login && r.value("login2") == login
                            && r.value("auth") == expected;
            const QByteArray session = shared_->session.isEmpty() ? random_text(26) : shared_->session;
            // A wrong answer gets a session too, stored as false: it opens the date and the list
            // but not the image. With a fixed session, a later login overwrites the earlier
            // result.
            shared_->sessions.insert(session, ok);
            body = fault == Fault::NoSemicolon ? session : session + ";" + shared_->mode_text;
        } else if (r.path == "getfirmwaredate.php") {
            body = shared_->sessions.contains(r.value("id")) ? "2019-07-31 12:00:00" : "";
        } else if (r.path == "getuserdata.php") {
            if (fault != Fault::EmptyList && shared_->sessions.contains(r.value("id"))) {
                if (shared_->list_set) {
                    body = shared_->list;
                } else {
                    const QByteArray hard = QByteArray::number(r.value("hdw").toInt());
                    const QByteArray model = QByteArray::number(r.value("opt").toInt(nullptr, 16));
                    body = "firmware for " + r.value("hdw") + "-" + r.value("opt") + "\n" + hard + ";" + model
                           + ";5;;\n" + hard + ";" + model + ";6;;\n";
                }
            }
        } else if (r.path == "getupgradefile.php") {
            if (shared_->sessions.value(r.value("id"), false)) {
                const int size = fault == Fault::ShortImage ? 2047 : shared_->image_size;
                body = Update_service_sim::image(size, static_cast<quint8>(r.value("soft").toInt(nullptr, 16)),
                                                 static_cast<quint8>(r.value("mode").toInt()));
                shared_->last_image = body;
                image = true;
            } else {
                body = "access denied";
            }
        } else {
            body = "not found";
        }
        const int image_chunk = shared_->image_chunk;
        lock.unlock();

        if (fault == Fault::NoChunking) {
            s->write("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=UTF-8\r\nContent-Length: "
                     + QByteArray::number(body.size()) + "\r\nConnection: keep-alive\r\n\r\n" + body);
            return true;
        }
        s->write(fault == Fault::WrongStatus ? "HTTP/1.1 404 Not Found\r\n" : "HTTP/1.1 200 OK\r\n");
        s->write("Server: canlog-sim\r\nContent-Type: text/html; charset=UTF-8\r\n"
                 "Transfer-Encoding: chunked\r\nConnection: keep-alive\r\n\r\n");
        if (fault == Fault::BigChunk) {
            s->write(QByteArray::number(1048574, 16) + "\r\n" + QByteArray(4096, 'x'));
            return false;
        }
        if (fault == Fault::StopMidChunk) {
            // The announced size is 100 more than what follows: a body of 40 bytes is headed 8c,
            // which is 140.
            s->write(QByteArray::number(body.size() + 100, 16) + "\r\n" + body);
            s->flush();
            s->disconnectFromHost();
            return false;
        }
        if (fault == Fault::TwoChunks && body.size() >= 2) {
            s->write(chunk(body.left(1)) + chunk(body.mid(1)));
        } else if (image) {
            // Written piece by piece, so that the client sees partial reads.
            for (int at = 0; at < body.size(); at += image_chunk) {
                // The last chunk may be shorter: 4096 bytes in steps of 1000 give four chunks of
                // 1000 and one of 96.
                s->write(chunk(body.mid(at, image_chunk)));
                s->flush();
            }
        } else if (!body.isEmpty()) {
            s->write(chunk(body));
        }
        s->write("0\r\n\r\n");
        return true;
    }

    std::shared_ptr<Shared> shared_;
    QTcpServer *server_ = nullptr;
    QList<QPointer<QTcpSocket>> sockets_;
};

Update_service_sim::Update_service_sim() : shared_(std::make_shared<Shared>()) {}

Update_service_sim::~Update_service_sim()
{
    stop();
}

void Update_service_sim::run(quint16 port)
{
    QEventLoop loop;
    Worker worker(shared_);
    const quint16 bound = worker.listen(port);
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->bound = bound;
        shared_->started = true;
    }
    shared_->changed.notify_all();
    if (!bound)
        return;
    // Checks for stop() now and then rather than being posted to from another thread.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [this, &loop] {
        if (stopping_)
            loop.quit();
    });
    poll.start(10);
    loop.exec();
    worker.shut_down();
}

bool Update_service_sim::start(quint16 port)
{
    stop();
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->started = false;
        shared_->bound = 0;
    }
    // stop() leaves the flag set. It is cleared before the thread exists, or the new loop would
    // quit at its first poll.
    stopping_ = false;
    thread_ = std::thread([this, port] { run(port); });
    std::unique_lock<std::mutex> lock(shared_->mutex);
    shared_->changed.wait(lock, [this] { return shared_->started; });
    port_ = shared_->bound;
    lock.unlock();
    if (!port_)
        stop();
    return port_ != 0;
}

quint16 Update_service_sim::port() const
{
    return port_;
}

void Update_service_sim::stop()
{
    if (!thread_.joinable())
        return;
    stopping_ = true;
    thread_.join();
    port_ = 0;
}

void Update_service_sim::set_account(const QByteArray &login, const QByteArray &password)
{
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->login = login;
    shared_->password = password;
}

void Update_service_sim::set_fault(Fault fault, int at_request)
{
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->fault = fault;
    shared_->fault_at = at_request;
}

void Update_service_sim::set_challenge_length(int length)
{
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->challenge_length = length;
}

void Update_service_sim::set_challenge(const QByteArray &challenge)
{
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->challenge = challenge;
}

void Update_service_sim::set_session(const QByteArray &session, const QByteArray &mode_text)
{
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->session = session;
    shared_->mode_text = mode_text;
}

void Update_service_sim::set_firmware_list(const QByteArray &body)
{
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->list_set = true;
    shared_->list = body;
}

void Update_service_sim::set_image_size(int size)
{
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->image_size = size;
}

void Update_service_sim::set_image_chunk_size(int size)
{
    std::lock_guard<std::mutex> lock(shared_->mutex);
    // At least 1: with 0 the loop that writes the image would not advance.
    shared_->image_chunk = qMax(1, size);
}

QList<QByteArray> Update_service_sim::requests() const
{
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return shared_->requests;
}

int Update_service_sim::connection_count() const
{
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return shared_->connections;
}

QByteArray Update_service_sim::last_image() const
{
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return shared_->last_image;
}

// The same arguments give the same bytes, so a test can rebuild the image it expects. soft and
// mode seed a 32-bit generator that wraps on overflow, and each step yields its top byte; soft 5
// and mode 3 start it at 0x9e377cba. A shorter image is a prefix of a longer one.
QByteArray Update_service_sim::image(int size, quint8 soft, quint8 mode)
{
    QByteArray data(size, '\0');
    quint32 x = 0x9e3779b9u ^ (quint32(soft) << 8) ^ mode;
    for (int i = 0; i < size; ++i) {
        x = x * 1664525u + 1013904223u;
        data[i] = static_cast<char>(x >> 24);
    }
    return data;
}
